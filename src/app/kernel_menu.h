// SPDX-License-Identifier: MIT
#pragma once

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace vorlan {

// One kernel of a family and whether this machine runs it. `kernel` is null
// when the compiler could not target the kernel's instruction set;
// `cpuRuns` comes from cpuFeatures().
template <class Kernel>
struct KernelOffer {
    const Kernel* kernel;
    bool cpuRuns;
};

// The kernels of one family (GF(2^8), GF(2^16), CRC32, MD5 lanes) as a named
// menu. `Kernel` is the family's table of function pointers with a printable
// `const char* name`; every kernel of a family gives the bytes of the
// family's portable kernel and differs from it only in speed.
//
// A kernel is only ever chosen after the family's self-check, which compares
// it with the portable kernel (every tail width, guard bytes around what it
// writes), has passed: a miscompiled or misdetected kernel costs speed, never
// data. Without a request the fastest kernel that passes is chosen. A
// requested name (the family's environment variable, e.g. VORLAN_GF_KERNEL)
// gives that kernel when this CPU runs it and it passes, else the portable
// kernel, so a misspelt name or a machine without the set still works.
//
// The menu holds no choice: each family keeps the one its hot path uses in a
// static, chosen once. Everything here is const and safe from any thread.
template <class Kernel>
class KernelMenu {
public:
    using SelfCheck = bool (*)(const Kernel&);

    // `offers` slowest to fastest, after the portable kernel. The pointers
    // and `environmentVariable` must outlive the menu (they are statics).
    KernelMenu(const char* environmentVariable, const Kernel& portable, SelfCheck passesSelfCheck,
               std::initializer_list<KernelOffer<Kernel>> offers)
        : environmentVariable_(environmentVariable), portable_(&portable),
          passesSelfCheck_(passesSelfCheck), available_{&portable} {
        for (const KernelOffer<Kernel>& offer : offers) {
            if (offer.kernel != nullptr && offer.cpuRuns) {
                available_.push_back(offer.kernel);
            }
        }
    }

    const char* environmentVariable() const { return environmentVariable_; }
    const Kernel& portable() const { return *portable_; }
    // Every kernel this CPU runs, the portable one first, slowest to fastest.
    const std::vector<const Kernel*>& available() const { return available_; }

    // The choice for `requestedName` (nullptr or empty: none), as above.
    const Kernel& choose(const char* requestedName) const {
        const bool requested = requestedName != nullptr && *requestedName != '\0';
        for (auto kernel = available_.rbegin(); kernel != available_.rend(); ++kernel) {
            const bool wanted = !requested || std::strcmp((*kernel)->name, requestedName) == 0;
            if (wanted && passesSelfCheck_(**kernel)) {
                return **kernel;
            }
        }
        return *portable_;
    }

    // The choice for the name the environment variable holds now.
    const Kernel& chooseFromEnvironment() const { return choose(std::getenv(environmentVariable_)); }

private:
    const char* environmentVariable_;
    const Kernel* portable_;
    SelfCheck passesSelfCheck_;
    std::vector<const Kernel*> available_;
};

} // namespace vorlan
