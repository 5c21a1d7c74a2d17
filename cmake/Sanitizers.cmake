if(MEMBER_APP_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Programs at a fixed address: the undefined-behaviour checks' data holds hundreds of
  # thousands of pointers, which the loader would otherwise relocate at every start (a fifth of
  # a start's time), and the tests start sanitized programs hundreds of times.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
elseif(MEMBER_APP_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT MEMBER_APP_SANITIZE STREQUAL "")
  message(FATAL_ERROR "Unknown MEMBER_APP_SANITIZE: ${MEMBER_APP_SANITIZE}")
endif()
