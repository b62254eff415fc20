# tessara_module(<name> [DEPS libs...]) builds every .cpp of the calling folder
# (and its subfolders) into the static library tessara_<name>.
function(tessara_module name)
  cmake_parse_arguments(M "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(ex ${M_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(tessara_${name} STATIC ${srcs} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(tessara_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tessara_${name} PUBLIC ${M_DEPS})
endfunction()
