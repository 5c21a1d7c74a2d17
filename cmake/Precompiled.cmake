# The headers that most of the libraries', tools' and benchmarks' sources parse (JSON and the
# standard library), compiled once per build folder and reused by each of those targets: about a
# third of their compile time. The tests have their own, with GoogleTest (tests/CMakeLists.txt).
# The fuzzing build compiles only the parser's two libraries, optimised: there compiling the
# headers first would cost more than it saves.
if(NOT MEMBER_APP_FUZZ)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/member_app_pch.cpp CONTENT "")
  add_library(member_app_pch STATIC ${CMAKE_BINARY_DIR}/member_app_pch.cpp)
  target_link_libraries(member_app_pch PRIVATE nlohmann_json::nlohmann_json)
  member_app_warnings(member_app_pch)
  target_precompile_headers(member_app_pch PRIVATE <nlohmann/json.hpp>
    <algorithm> <atomic> <chrono> <cstdint> <filesystem> <fstream> <functional> <map> <memory>
    <mutex> <optional> <sstream> <string> <string_view> <thread> <utility> <vector>)
endif()

# A target whose compile flags differ from the holder's in more than its own definitions (such
# as readline's feature macros) keeps parsing the headers itself.
function(member_app_precompiled target)
  if(TARGET member_app_pch)
    target_precompile_headers(${target} REUSE_FROM member_app_pch)
  endif()
endfunction()
