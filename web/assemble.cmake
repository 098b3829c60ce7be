# Writes the playground, one HTML file: the page's template with its style,
# its script and, as the text of a script element that the page hands to a
# worker, the engine (emscripten's module, the WebAssembly inside it) and
# the worker's own script.
#
#   cmake -DENGINE=<engine.js> -DPAGE=<web/page> -DSCRIPTS=<a.js,b.js,...> -DOUTPUT=<index.html>
#         -DVERSION=<x.y.z> -P assemble.cmake
#
# The page's script is its parts, SCRIPTS, joined in that order.
cmake_minimum_required(VERSION 3.25)
file(READ "${PAGE}/index.html" page)
file(READ "${PAGE}/playground.css" style)
file(READ "${PAGE}/worker.js" worker)
file(READ "${ENGINE}" engine)
set(script "")
string(REPLACE "," ";" parts "${SCRIPTS}")
foreach(part IN LISTS parts)
  file(READ "${PAGE}/${part}" text)
  string(APPEND script "${text}")
endforeach()

# Inside a script element, "</script" would end it early and "<!--" would
# change how the rest is read.
foreach(part engine worker script)
  string(TOLOWER "${${part}}" lower)
  string(FIND "${lower}" "</script" closing)
  string(FIND "${lower}" "<!--" comment)
  if(NOT closing EQUAL -1 OR NOT comment EQUAL -1)
    message(FATAL_ERROR "the ${part} holds </script or <!--, which cannot stand inside a script element")
  endif()
endforeach()

string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@STYLE@" "${style}" page "${page}")
string(REPLACE "@ENGINE@" "${engine}\n${worker}" page "${page}")
string(REPLACE "@SCRIPT@" "${script}" page "${page}")
file(WRITE "${OUTPUT}.part" "${page}")
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
