// SPDX-License-Identifier: MIT
#include "start_up_sequences.h"

#include <cstdint>

#include "ar0330/ar0330.h"

namespace ar0330::simcli {
namespace {

// Ties the names of the driver's start-up functions to the functions themselves and to the image
// size each goes with. One constant table serves both the lookup by name and the list of requests,
// so a new row reaches both.
struct NamedSequence {
    const char *name;
    void (*run)(void);
    std::uint16_t width, height;  // the request of the image mode it starts
};
// sensor_init chooses three of them by the requested size.
constexpr NamedSequence kSequences[] = {
    {"sensor_init_2M_1080p", sensor_init_2M_1080p, 1920, 1080},
    {"sensor_init_3M_1536p", sensor_init_3M_1536p, 2048, 1536},
    {"sensor_init_3M_1296p", sensor_init_3M_1296p, 2304, 1296},
    {"sensor_init_3M_1536p_mipi", sensor_init_3M_1536p_mipi, 2048, 1536},
    {"sensor_init_3M_1296p_mipi", sensor_init_3M_1296p_mipi, 2304, 1296},
};

}  // namespace

// The match is exact. The pointer returned is the table's own literal, so it outlives `name`;
// without a match `run` is left untouched.
const char *FindSequence(const std::string &name, void (**run)(void)) {
    for (const NamedSequence &sequence : kSequences) {
        if (name == sequence.name) {
            *run = sequence.run;
            return sequence.name;
        }
    }
    return nullptr;
}

std::vector<Request> SequenceRequests(const Request &base) {
    std::vector<Request> requests;
    for (const NamedSequence &sequence : kSequences) {
        Request r = base;
        r.width = sequence.width;
        r.height = sequence.height;
        r.sequence = sequence.name;
        requests.push_back(r);
    }
    return requests;
}

}  // namespace ar0330::simcli
