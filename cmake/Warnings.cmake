# Project-wide compiler settings, applied per target through kvd_target_defaults().
add_library(kvd_defaults INTERFACE)
target_compile_options(kvd_defaults INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                              -Wold-style-cast -Wcast-align -Woverloaded-virtual)
# g++ 12 reports std::string concatenation as overlapping memcpy at -O3 (a known false positive).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(kvd_defaults INTERFACE -Wno-restrict)
endif()
if(KVD_WERROR)
  target_compile_options(kvd_defaults INTERFACE -Werror)
endif()
if(KVD_SANITIZE)
  target_compile_options(kvd_defaults INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                -fno-sanitize-recover=all)
  target_link_options(kvd_defaults INTERFACE -fsanitize=address,undefined)
endif()

function(kvd_target_defaults target)
  target_link_libraries(${target} PRIVATE kvd_defaults)
endfunction()
