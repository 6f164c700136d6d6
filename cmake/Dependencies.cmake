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

# Window, rendering and interface: SDL2, OpenGL through libepoxy, Dear ImGui (its static
# library carries the SDL2 and OpenGL3 backends), stb for PNG files. Found here once so
# every module sees the same targets.
if(NOT TARGET SDL2::SDL2)
  find_package(SDL2 CONFIG REQUIRED)
endif()
if(NOT TARGET PkgConfig::IMGUI)
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
endif()
if(NOT TARGET PkgConfig::EPOXY)
  pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
endif()
if(NOT TARGET PkgConfig::STB)
  pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
endif()
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  find_package(SDL2_mixer CONFIG REQUIRED)
endif()

# Physics and navigation. Bullet's CMake package is broken on Debian; its pkg-config file
# is fine. Recast/Detour ships neither a CMake config nor a .pc file.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET GLOBAL bullet)
find_path(RECAST_INCLUDE recastnavigation/Recast.h REQUIRED)
find_library(RECAST_LIBRARY Recast REQUIRED)
find_library(DETOUR_LIBRARY Detour REQUIRED)
find_library(DETOUR_CROWD_LIBRARY DetourCrowd REQUIRED)
add_library(recast_detour INTERFACE)
target_include_directories(recast_detour SYSTEM INTERFACE ${RECAST_INCLUDE})
target_link_libraries(recast_detour INTERFACE ${DETOUR_CROWD_LIBRARY} ${DETOUR_LIBRARY} ${RECAST_LIBRARY})
