// SPDX-License-Identifier: MIT
#include "ui/window_options.h"

#include <string_view>

#include "app/product.h"

namespace vorlan {
namespace {

constexpr const char* kUsage =
    "Usage: vorlan [FILE]\n"
    "Opens the Vorlan window, which checks, repairs and creates PAR version 1\n"
    "parity archives. FILE, the index file or any volume of a set, is loaded\n"
    "at start.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "vorlan-cli runs the same commands in a terminal (vorlan-cli --help).\n";

} // namespace

std::optional<std::string> windowInformationText(int argc, const char* const* argv) {
    if (argc < 2 || argv[1] == nullptr) return std::nullopt;
    const std::string_view first = argv[1];
    if (first == "-h" || first == "--help") return std::string(kUsage);
    if (first == "--version") return std::string("vorlan (Vorlan v") + kVersionText + ")\n";
    return std::nullopt;
}

} // namespace vorlan
