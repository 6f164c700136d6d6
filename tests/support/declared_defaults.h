#pragma once
// Every registered type's constructor defaults, written out through its declarations and
// read back against a project: a default outside its own range, or naming a tag or layer the
// project does not list, comes back as a fault.
#include <string>
#include <vector>

namespace engine {
class Project;
class Registry;
}  // namespace engine

namespace testing_support {

// The faults; `checked` counts the types that could be made.
std::vector<std::string> defaultsFaults(const engine::Registry& registry, const engine::Project& project,
                                        int* checked = nullptr);

}  // namespace testing_support
