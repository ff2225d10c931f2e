// SPDX-License-Identifier: MIT
#include "start_up_sequences.h"

#include "ar0330/ar0330.h"

namespace ar0330::simcli {
namespace {

struct NamedSequence {
    const char *name;
    void (*run)(void);
};
// sensor_init chooses three of them by the requested size.
constexpr NamedSequence kSequences[] = {
    {"sensor_init_2M_1080p", sensor_init_2M_1080p},
    {"sensor_init_3M_1536p", sensor_init_3M_1536p},
    {"sensor_init_3M_1296p", sensor_init_3M_1296p},
    {"sensor_init_3M_1536p_mipi", sensor_init_3M_1536p_mipi},
    {"sensor_init_3M_1296p_mipi", sensor_init_3M_1296p_mipi},
};

}  // namespace

const char *FindSequence(const std::string &name, void (**run)(void)) {
    for (const NamedSequence &sequence : kSequences) {
        if (name == sequence.name) {
            *run = sequence.run;
            return sequence.name;
        }
    }
    return nullptr;
}

}  // namespace ar0330::simcli
