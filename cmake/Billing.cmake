# Helpers shared by every target of the project.

set(BILLING_ALL_LIBRARIES "" CACHE INTERNAL "")

add_library(billing_warnings INTERFACE)
target_compile_options(billing_warnings INTERFACE -Wall -Wextra)

# Precompiled headers are off by default: with debug information each is over 300 MB, and loading it for every
# file cost more than the headers it saves (two cores of a busy machine: cold 61 against 51 minutes, from a warm
# compiler cache 2.3 against 0.9 minutes). -DBILLING_PCH=ON builds with them. They name only system headers (the
# standard library and Qt), so the header CMake generates holds no path of the checkout and the compiler cache
# returns the same precompiled header, and the objects compiled against it, to every checkout of a commit.
option(BILLING_PCH "Use precompiled headers" OFF)
set(BILLING_PCH_STD <algorithm> <cmath> <cstdint> <functional> <map> <memory> <optional> <stdexcept> <string>
    <vector>)

# Qt modules of the two layers: the libraries below the window layer use no widget; the window libraries, the
# program and the tests add Widgets and PrintSupport.
set(BILLING_QT_CORE Qt6::Core Qt6::Gui Qt6::Network)
set(BILLING_QT_GUI ${BILLING_QT_CORE} Qt6::Widgets Qt6::PrintSupport)

# Two precompiled headers (the standard library and Qt), one per layer, since a precompiled header is only
# reused by targets compiled with the same Qt modules.
if(BILLING_PCH)
  add_library(billing_pch_core STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(billing_pch_core PUBLIC ${BILLING_QT_CORE} billing_warnings)
  target_precompile_headers(billing_pch_core PRIVATE ${BILLING_PCH_STD} <QtCore> <QtGui>)

  add_library(billing_pch_gui STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
  target_link_libraries(billing_pch_gui PUBLIC ${BILLING_QT_GUI} billing_warnings)
  target_precompile_headers(billing_pch_gui PRIVATE ${BILLING_PCH_STD} <QtCore> <QtGui> <QtWidgets>)
endif()

# billing_use_pch(target [GUI]): the core header, or with GUI the one with the widget modules. A target that links
# a window library must pass GUI.
function(billing_use_pch target)
  set(pch billing_pch_core)
  if("GUI" IN_LIST ARGN)
    set(pch billing_pch_gui)
  endif()
  target_link_libraries(${target} PRIVATE billing_warnings)
  if(BILLING_PCH)
    target_precompile_headers(${target} REUSE_FROM ${pch})
    add_dependencies(${target} ${pch})
  endif()
endfunction()

# An incremental Ninja build runs a target's moc step again only when a header it scanned before changes, so a header
# that a re-glob has just added would never be scanned: when the target's header list differs from the last
# configure's, the step's stamp is removed and it scans again (it still runs moc only on what changed).
function(billing_rescan_new_headers target srcs)
  set(headers ${srcs})
  list(FILTER headers INCLUDE REGEX "\\.h$")
  get_target_property(bindir ${target} BINARY_DIR)
  if(DEFINED BILLING_HEADERS_${target} AND NOT "${BILLING_HEADERS_${target}}" STREQUAL "${headers}")
    file(REMOVE ${bindir}/${target}_autogen/timestamp)
  endif()
  set(BILLING_HEADERS_${target} "${headers}" CACHE INTERNAL "")
endfunction()

# The declared layers, lowest first: BILLING_LAYERS lists every billing_library name (also those without sources
# yet), BILLING_LAYER_DEPS_<name> the libraries it names and BILLING_LAYER_GUI_<name> whether it is a window library.
# billing_write_layers writes them for the layering check, which derives the allowed includes from them.
set(BILLING_LAYERS "" CACHE INTERNAL "")

# billing_link_names(out deps...): the targets that stand for the declared libraries deps: a library without
# sources yet is replaced by what it declares, so a library may name a planned one.
function(billing_link_names out)
  set(result "")
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep})
      list(APPEND result ${dep})
    else()
      billing_link_names(sub ${BILLING_LAYER_DEPS_${dep}})
      list(APPEND result ${sub})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# billing_layer_closure(out name): name and every library it uses, directly or through another.
function(billing_layer_closure out name)
  set(result ${name})
  foreach(dep IN LISTS BILLING_LAYER_DEPS_${name})
    billing_layer_closure(sub ${dep})
    list(APPEND result ${sub})
  endforeach()
  list(REMOVE_DUPLICATES result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# billing_library(name [GUI] [deps...]): one static library of all sources in src/<name>, linking exactly the
# libraries it names (each declared before it). GUI marks a window library (it links Qt Widgets and PrintSupport);
# the others may include no widget header. A folder without sources yet makes no library, but keeps its place.
function(billing_library name)
  cmake_parse_arguments(BL "GUI" "" "" ${ARGN})
  foreach(dep IN LISTS BL_UNPARSED_ARGUMENTS)
    if(NOT dep IN_LIST BILLING_LAYERS)
      message(FATAL_ERROR "billing_library(${name}): ${dep} is not declared before it")
    endif()
  endforeach()
  set(BILLING_LAYERS ${BILLING_LAYERS} ${name} CACHE INTERNAL "")
  set(BILLING_LAYER_DEPS_${name} "${BL_UNPARSED_ARGUMENTS}" CACHE INTERNAL "")
  set(BILLING_LAYER_GUI_${name} ${BL_GUI} CACHE INTERNAL "")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp ${CMAKE_SOURCE_DIR}/src/${name}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  billing_rescan_new_headers(${name} "${srcs}")
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  billing_link_names(deps ${BL_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PUBLIC ${deps})
  if(BL_GUI)
    target_link_libraries(${name} PUBLIC ${BILLING_QT_GUI})
    billing_use_pch(${name} GUI)
  else()
    target_link_libraries(${name} PUBLIC ${BILLING_QT_CORE})
    billing_use_pch(${name})
  endif()
  set(BILLING_ALL_LIBRARIES ${name} ${BILLING_ALL_LIBRARIES} CACHE INTERNAL "")
endfunction()

# billing_write_layers(file program): writes the declared layers, one a line ("name gui|core dep..."), lowest first,
# and last the program's folder, which uses every library.
function(billing_write_layers file program)
  set(text "# Written by CMake from the billing_library declarations: folder, gui or core, the folders it uses.\n")
  foreach(name IN LISTS BILLING_LAYERS)
    set(kind core)
    if(BILLING_LAYER_GUI_${name})
      set(kind gui)
    endif()
    string(JOIN " " line ${name} ${kind} ${BILLING_LAYER_DEPS_${name}})
    string(APPEND text "${line}\n")
  endforeach()
  string(JOIN " " line ${program} gui ${BILLING_LAYERS})
  string(APPEND text "${line}\n")
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}")
endfunction()
