# Adds every direct sub-folder of DIR that has a CMakeLists.txt: a new plug-in, library, test or benchmark folder
# joins the build by being made.
function(add_folders_with_lists DIR)
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${DIR}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
