#pragma once
// Bindings and the touch layout from content/input.json, and the user's rebinding in
// their config folder (input.json there, same shape, only the names it changes).
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Input;

// Sets the bindings (as the defaults) and the touch layout. On failure nothing is
// changed and `errors` gets one line per broken entry, naming the file and the entry, e.g.
// "<dir>/input.json: /axes/Horizontal/positive/1: unknown input \"spcae\"".
bool loadInputContent(const std::filesystem::path& file, Input& input, std::vector<std::string>& errors);
// The same, the lines joined by newlines.
bool loadInputContent(const std::filesystem::path& file, Input& input, std::string& error);

// Applies the user's file over the content's bindings, name by name. A missing file is
// fine. A broken entry or a name the content does not have is skipped; the returned
// messages say which (the rest still applies).
std::vector<std::string> loadUserInput(const std::filesystem::path& file, Input& input);

// Writes every binding that differs from the content's, atomically (temp file, rename).
bool saveUserInput(const std::filesystem::path& file, const Input& input, std::string& error);

// $XDG_CONFIG_HOME/roarstrike/input.json, else $HOME/.config/roarstrike/input.json, else
// empty. `getenv` defaults to the process environment.
std::filesystem::path userInputPath(const std::function<const char*(const char*)>& getenv = {});

}  // namespace engine
