# Applied to our own targets only.
function(member_app_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wno-unused-parameter)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports impossible overlaps inside std::string assignments (a known false positive).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(MEMBER_APP_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# A library whose folder has no sources yet still builds (folders fill up feature by feature).
function(member_app_sources_or_empty out_var)
  if(NOT ${out_var})
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp "")
    set(${out_var} ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp PARENT_SCOPE)
  endif()
endfunction()
