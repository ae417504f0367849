# The browser build (emcmake): the client on the web host and the WebSocket
# line, into one static folder web/ that any web server can serve: the page,
# its script, the WebAssembly and the data files. The data files are made by
# native tools (the ship library's generator, the font baker), so they come
# from a native build: QBX_NATIVE_BUILD.
# The program looks for its data files as on the desktop, so the page carries
# the same ones: the baked glyphs stand in for FreeType, not for 6x10.FON,
# which the program adds by name at start-up.
set(QBX_NATIVE_BUILD "" CACHE PATH "A native build folder whose bin/ holds SHIP.DLL, 6x10.FON and fonts.dat")
set(QBX_WEB_DATA "")
set(QBX_WEB_PRELOADS "")
foreach(name SHIP.DLL 6x10.FON fonts.dat)
  set(file ${QBX_NATIVE_BUILD}/bin/${name})
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "The web build needs -DQBX_NATIVE_BUILD=<a native build with ${file}>")
  endif()
  list(APPEND QBX_WEB_DATA ${file})
  list(APPEND QBX_WEB_PRELOADS "SHELL:--preload-file ${file}@/${name}")
endforeach()
set(QBX_WEB_OUT ${CMAKE_BINARY_DIR}/web)

file(GLOB QBX_WEB_SOURCES CONFIGURE_DEPENDS
  src/platform/*.cpp src/hosts/*.cpp
  src/shell/*.cpp src/link/*.cpp src/protocol/*.cpp src/input/*.cpp src/views/*.cpp
  src/gfx/*.cpp src/text/*.cpp src/settings/*.cpp resources/*.cpp)
list(FILTER QBX_WEB_SOURCES EXCLUDE REGEX "${QBX_DESKTOP_ONLY}")

add_executable(quillbex src/main.cpp ${QBX_WEB_SOURCES} ${QBX_XBM_TABLE})
target_include_directories(quillbex PRIVATE src ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/resources/bitmaps)
target_compile_options(quillbex PRIVATE ${QBX_WARNINGS})
target_compile_definitions(quillbex PRIVATE
  QBX_USE_DEBUG=$<BOOL:${QBX_USE_DEBUG}> QBX_USE_SCOUT=$<BOOL:${QBX_USE_SCOUT}>
  QBX_VERSION="${PROJECT_VERSION}" QBX_BAKED_FONTS=1)
set_target_properties(quillbex PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QBX_WEB_OUT} SUFFIX .js)

set(QBX_WEB_LIBRARY ${CMAKE_SOURCE_DIR}/web/library.js)
set(QBX_WEB_TERMINAL ${CMAKE_SOURCE_DIR}/web/terminal.js)
set(QBX_WEB_PAGE_SCRIPT ${CMAKE_SOURCE_DIR}/web/page.js)
# (CMake merges repeated options: each option with its value is one SHELL: item.)
# The program's own loop stays as it is: Asyncify lets its idle wait (and
# the modal loops' waits) give control back to the browser and resume.
# The deep stacks of modal loops inside window procedures need room to be saved.
target_link_options(quillbex PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144
  "-sASYNCIFY_IMPORTS=['qbx_wait','qbx_save_png','qbx_load_png']"
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web -sFORCE_FILESYSTEM -lidbfs.js
  "SHELL:--js-library ${QBX_WEB_LIBRARY}" "SHELL:--js-library ${QBX_WEB_TERMINAL}" "SHELL:--pre-js ${QBX_WEB_PAGE_SCRIPT}"
  ${QBX_WEB_PRELOADS})
set_target_properties(quillbex PROPERTIES LINK_DEPENDS "${QBX_WEB_LIBRARY};${QBX_WEB_TERMINAL};${QBX_WEB_PAGE_SCRIPT};${QBX_WEB_DATA}")

configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${QBX_WEB_OUT}/index.html COPYONLY)

# The modern terminal's xterm.js, from web/node_modules (npm ci in web/).
set(QBX_XTERM ${CMAKE_SOURCE_DIR}/web/node_modules/@xterm/xterm)
if(NOT EXISTS ${QBX_XTERM}/lib/xterm.js)
  message(FATAL_ERROR "The web build needs xterm.js: run npm ci in web/ (scripts/web.sh does)")
endif()
configure_file(${QBX_XTERM}/lib/xterm.js ${QBX_WEB_OUT}/xterm.js COPYONLY)
configure_file(${QBX_XTERM}/css/xterm.css ${QBX_WEB_OUT}/xterm.css COPYONLY)
