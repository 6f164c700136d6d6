# Every library comes from a Debian package (packages.txt); nothing is downloaded.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 CONFIG REQUIRED)

find_path(GLM_INCLUDE_DIR glm/glm.hpp REQUIRED)
add_library(glm_headers INTERFACE)
target_include_directories(glm_headers SYSTEM INTERFACE ${GLM_INCLUDE_DIR})
target_compile_definitions(glm_headers INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)

if(ROARSTRIKE_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(ROARSTRIKE_BENCH)
  find_package(benchmark CONFIG REQUIRED)
endif()
