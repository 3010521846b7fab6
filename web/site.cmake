# SPDX-License-Identifier: GPL-2.0-or-later
# Puts one build's programs into site/ as a set: in a folder named after
# their contents, so a browser never pairs a new .js with an old .wasm, with
# build.js naming that folder and sw.js listing the set for offline use.
#   cmake -DPROGRAMS=dir -DSITE=dir -DSOURCE=dir -P site.cmake
set(programs tumbgame.js tumbgame.wasm tmbclean.js tmbclean.wasm)
set(page index.html page.js page.css controls.js end_box.js replay.js shared_lists.js shared_lists.css
  screen_text.js rescue.js
  shared.js speaker.js picture.js storage.js run.js manifest.webmanifest)
# The manifest without its comment lines.
file(READ ${SOURCE}/manifest.webmanifest.in manifest)
string(REGEX REPLACE "(^|\n)//[^\n]*" "" manifest "${manifest}")
string(REGEX REPLACE "^\n+" "" manifest "${manifest}")
file(WRITE ${SITE}/manifest.webmanifest "${manifest}")

file(GLOB_RECURSE icons RELATIVE ${SITE} ${SITE}/icons/*.png)
list(SORT icons)

set(sums "")
foreach(file ${programs})
  file(SHA256 ${PROGRAMS}/${file} sum)
  string(APPEND sums "${file} ${sum}\n")
endforeach()
foreach(file ${page} ${icons})
  file(SHA256 ${SITE}/${file} sum)
  string(APPEND sums "${file} ${sum}\n")
endforeach()
file(READ ${SOURCE}/sw.js worker)
string(SHA256 sum "${sums}${worker}")
string(SUBSTRING ${sum} 0 12 sum)
set(build b${sum})

# Only this build's folder stays.
file(GLOB folders LIST_DIRECTORIES true ${SITE}/b*)
foreach(folder ${folders})
  get_filename_component(name ${folder} NAME)
  if(IS_DIRECTORY ${folder} AND name MATCHES "^b[0-9a-f]+$" AND NOT name STREQUAL build)
    file(REMOVE_RECURSE ${folder})
  endif()
endforeach()
file(MAKE_DIRECTORY ${SITE}/${build})
set(files "'./'")
foreach(file ${programs})
  file(COPY ${PROGRAMS}/${file} DESTINATION ${SITE}/${build})
  string(APPEND files ", '${build}/${file}'")
endforeach()
foreach(file ${page} build.js ${icons})
  string(APPEND files ", '${file}'")
endforeach()

file(WRITE ${SITE}/build.js.new
  "// SPDX-License-Identifier: GPL-2.0-or-later\n// The folder of this build's programs.\nself.TumbarokBuild = '${build}';\n")
file(RENAME ${SITE}/build.js.new ${SITE}/build.js)
string(REPLACE "@BUILD@" "${build}" worker "${worker}")
string(REPLACE "@FILES@" "${files}" worker "${worker}")
file(WRITE ${SITE}/sw.js.new "${worker}")
file(RENAME ${SITE}/sw.js.new ${SITE}/sw.js)
