# Plots a finished run: the series named in "list" (top panel) and the aggregated
# signal of every output file present, Ivra.dat and Kelto.dat (one panel each),
# all against the time marks of the output file. Run it in the working folder:
#
#   cd examples && gnuplot plot.gp                      # writes plot.png
#   cd my-data && gnuplot -e "nstart=25" /path/to/examples/plot.gp
#
# nstart: the answer given to "number of sample to start from" (default 1);
# out: the image to write (default plot.png). Needs gnuplot 5 and awk.

if (!exists("nstart")) nstart = 1
if (!exists("out")) out = "plot.png"

programs = system("for p in Ivra Kelto; do [ -f $p.dat ] && printf '%s ' $p; done")
if (words(programs) == 0) { print "no Ivra.dat or Kelto.dat in this folder"; exit }
names = system("cat list")

# Tini, the time step and the number of samples, from the first output file.
stats word(programs, 1) . ".dat" using 2 nooutput
leng = STATS_records
tini = STATS_min
tstep = leng > 1 ? (STATS_max - STATS_min) / (leng - 1) : 1

# The samples the programs take from a series file, with their time marks:
# the first nstart-1 lines are skipped, blank lines passed over, the first
# number of a line used; a line that does not begin with a number ends the
# series, and only the leng common samples are used.
reader = "awk -v s=%d -v n=%d -v t0=%.17g -v dt=%.17g '" . \
  "NR < s { next } { sub(/\r$/, \"\"); sub(/^[ \t]+/, \"\") } $0 == \"\" { next } " . \
  "{ split($0, f, /[ \t,]/); v = f[1]; gsub(/[dD]/, \"e\", v) } " . \
  "v !~ /^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?$/ || k >= n { exit } " . \
  "{ print t0 + k * dt, v; k++ }' '%s'"
series(name) = sprintf("< " . reader, nstart, leng, tini, tstep, name)

panels = 1 + words(programs)
set terminal png size 760, 190 + 170 * panels font ",9"
set output out
set multiplot layout panels, 1 margins 0.08, 0.97, 0.06, 0.95 spacing 0, 0.07
set grid xtics lc rgb "#dddddd"
set key top center horizontal samplen 1.5
span = (leng - 1) * tstep
set xrange [tini - 0.005 * span : tini + 1.005 * span]  # the first and last values off the frame

set title "series in list (their own units)" offset 0, -0.6
set offsets 0, 0, graph 0.22, 0  # room for the key
plot for [i = 1 : words(names)] series(word(names, i)) using 1:2 with lines title word(names, i)

set key off
unset offsets
do for [p in programs] {
  set title p . ".dat: aggregated signal (normalised units)" offset 0, -0.6
  plot 0 with lines lc rgb "#999999" notitle, \
       p . ".dat" using 2:1 with lines lc rgb "#1f4e9c" notitle
}
unset multiplot
