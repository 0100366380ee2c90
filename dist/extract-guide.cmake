# The players' and authors' guide installed with the package: the README from its section
# on playing up to the one on uninstalling (the sections between are the guide).
#
#   cmake -DREADME=README.md -DGUIDE=guide.md -P extract-guide.cmake
file(READ ${README} readme)
string(FIND "${readme}" "\n## Playing" start)
string(FIND "${readme}" "\n## Uninstalling" end)
if(start LESS 0 OR end LESS start)
    message(FATAL_ERROR "${README} lacks the sections of the guide")
endif()
math(EXPR length "${end} - ${start}")
string(SUBSTRING "${readme}" ${start} ${length} guide)
file(WRITE ${GUIDE} "# ぺけまる (pekemaru): playing and writing question sets\n"
    "\nThe template SAMPLE.csv beside this guide is the sample set as a table: fill it in"
    "\nand import it with `pekemaru-set import`.\n${guide}")
