#include "app/options.h"

namespace vorlan {

std::uint32_t readOption(const IntegerOption& option) {
    return SettingsStore::forCurrentUser().readInteger(kOptionsSection, option.name,
                                                       option.defaultValue);
}

bool readFlag(const IntegerOption& option) {
    return readOption(option) != 0;
}

bool writeOption(const IntegerOption& option, std::uint32_t value) {
    return SettingsStore::forCurrentUser().writeInteger(kOptionsSection, option.name, value);
}

std::string readLastDirectory() {
    return SettingsStore::forCurrentUser().readString(kOptionsSection, options::lastDirectory, "");
}

bool writeLastDirectory(const std::string& directory) {
    return SettingsStore::forCurrentUser().writeString(kOptionsSection, options::lastDirectory,
                                                       directory);
}

} // namespace vorlan
