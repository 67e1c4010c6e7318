# Helpers shared by every target of the project.

set(BILLING_ALL_LIBRARIES "" CACHE INTERNAL "")

add_library(billing_warnings INTERFACE)
target_compile_options(billing_warnings INTERFACE -Wall -Wextra)
target_compile_definitions(billing_warnings INTERFACE
  BILLING_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

# One precompiled header for every target (Qt and the standard library).
add_library(billing_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch_anchor.cpp)
target_link_libraries(billing_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network
                      billing_warnings)
target_precompile_headers(billing_pch PRIVATE ${CMAKE_SOURCE_DIR}/cmake/billing_pch.h)

function(billing_use_pch target)
  target_link_libraries(${target} PRIVATE billing_warnings)
  target_precompile_headers(${target} REUSE_FROM billing_pch)
  add_dependencies(${target} billing_pch)
endfunction()

# billing_library(name dep): one static library of all sources in src/<name>, standing on the library before
# it. A folder without sources yet makes no library; the next one then stands on the last that exists.
set(BILLING_LAST_LIBRARY "" CACHE INTERNAL "")
function(billing_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp ${CMAKE_SOURCE_DIR}/src/${name}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  if(BILLING_LAST_LIBRARY)
    target_link_libraries(${name} PUBLIC ${BILLING_LAST_LIBRARY})
  endif()
  set(BILLING_LAST_LIBRARY ${name} CACHE INTERNAL "")
  billing_use_pch(${name})
  set(BILLING_ALL_LIBRARIES ${name} ${BILLING_ALL_LIBRARIES} CACHE INTERNAL "")
endfunction()
