# The five stored layouts, generated at build time from the window sources by
# our encoder and embedded as constant bytes. Native and cross builds run the
# same script, so they embed byte-identical layouts.

set(QUASTRUM_LAYOUT_BIN_DIR ${CMAKE_CURRENT_BINARY_DIR}/layouts
    CACHE INTERNAL "Folder of the generated stored layouts (FormN.bin), for tests and the fuzzer")

set(QUASTRUM_ASSETS_DIR ${PROJECT_SOURCE_DIR}/assets
    CACHE PATH "Folder of the pictures that the window sources name")

set(_quastrum_layoutc ${PROJECT_SOURCE_DIR}/tools/layoutc.py)
set(_quastrum_layout_sources)
foreach(_form Form1 Form2 Form3 Form4 Form5)
  set(_source ${CMAKE_CURRENT_SOURCE_DIR}/${_form}.toml)
  set(_bin ${QUASTRUM_LAYOUT_BIN_DIR}/${_form}.bin)
  set(_cpp ${QUASTRUM_LAYOUT_BIN_DIR}/${_form}_layout.cpp)
  # The depfile names the pictures the source uses, so editing a picture rebuilds its layout.
  add_custom_command(
    OUTPUT ${_bin} ${_cpp}
    COMMAND ${Python3_EXECUTABLE} ${_quastrum_layoutc} ${_source}
            --assets ${QUASTRUM_ASSETS_DIR}
            --bin ${_bin} --cpp ${_cpp} --depfile ${QUASTRUM_LAYOUT_BIN_DIR}/${_form}.d
    DEPENDS ${_source} ${_quastrum_layoutc}
    DEPFILE ${QUASTRUM_LAYOUT_BIN_DIR}/${_form}.d
    COMMENT "Encoding the stored layout of ${_form}"
    VERBATIM)
  list(APPEND _quastrum_layout_sources ${_cpp})
endforeach()

add_library(quastrum_layouts STATIC ${_quastrum_layout_sources})
target_link_libraries(quastrum_layouts PUBLIC quastrum_forms)
# The .bin files come out of the same commands, so whatever links or depends on
# quastrum_layouts finds them in QUASTRUM_LAYOUT_BIN_DIR.
