# kestrix_subsystem(<folder> [DEPENDS <subsystem>...] [LINK <target>...])
# Builds every .cpp in <folder> into one static library named after the
# folder. A folder with no sources yet makes no library, and its name is
# left out of the link lines of the folders above it.
set(KESTRIX_ALL_LIBRARIES "")

function(kestrix_subsystem folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/${folder}/*.cpp" "${PROJECT_SOURCE_DIR}/${folder}/*.c")
  # A folder's main.cpp is a program's entry, not part of its library.
  list(FILTER sources EXCLUDE REGEX "/${folder}/main\\.cpp$")
  if(NOT sources)
    return()
  endif()
  add_library(${folder} STATIC ${sources})
  target_include_directories(${folder} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(dep IN LISTS ARG_DEPENDS)
    if(TARGET ${dep})
      target_link_libraries(${folder} PUBLIC ${dep})
    endif()
  endforeach()
  target_link_libraries(${folder} PUBLIC ${ARG_LINK})
  set(KESTRIX_ALL_LIBRARIES ${folder} ${KESTRIX_ALL_LIBRARIES} PARENT_SCOPE)
endfunction()
