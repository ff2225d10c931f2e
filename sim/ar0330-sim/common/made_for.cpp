// SPDX-License-Identifier: MIT
#include "made_for.h"

#include <cstdio>

#include "decimal.h"
#include "mode_names.h"
#include "option_values.h"
#include "start_up_sequences.h"

namespace ar0330::simcli {
namespace {

constexpr char kSensorInit[] = "sensor_init";

std::string SizeText(const Request &m) {
    return std::to_string(m.width) + "x" + std::to_string(m.height);
}

std::string SequenceText(const Request &m) {
    return m.sequence != nullptr ? m.sequence : kSensorInit;
}

std::string FirstFrameText(const Request &m) {
    return m.firstFrame ? "yes" : "no";
}

// One header line each; `read` takes the value back, false when it does not
// read. The image mode is written only.
struct Field {
    const char *key;
    std::string (*write)(const MadeFor &);
    bool (*read)(const std::string &value, MadeFor &m);
};

const Field kFields[] = {
    {"size", [](const MadeFor &m) { return SizeText(m); },
     [](const std::string &v, MadeFor &m) { return ParseSize(v, m.width, m.height); }},
    {"frame rate", [](const MadeFor &m) { return sim::ShownNumber(m.fps) + " fps"; },
     [](const std::string &v, MadeFor &m) {
         const std::size_t unit = v.rfind(" fps");
         // Within the frame rates the driver takes.
         return unit != std::string::npos && unit + 4 == v.size() &&
                ParseFps(v.substr(0, unit), m.fps);
     }},
    {"WDR mode", [](const MadeFor &m) { return std::string(WdrOptionName(m.wdrMode)); },
     [](const std::string &v, MadeFor &m) { return ParseWdr(v, m.wdrMode); }},
    {"image mode",
     [](const MadeFor &m) {
         return std::to_string(m.imageMode) + " (" + ImageModeName(m.imageMode) + ")";
     },
     nullptr},
    {"sequence", [](const MadeFor &m) { return SequenceText(m); },
     [](const std::string &v, MadeFor &m) {
         void (*run)(void) = nullptr;
         m.sequence = v == kSensorInit ? nullptr : FindSequence(v, &run);
         return v == kSensorInit || m.sequence != nullptr;
     }},
    {"first frame", [](const MadeFor &m) { return FirstFrameText(m); },
     [](const std::string &v, MadeFor &m) {
         m.firstFrame = v == "yes";
         return v == "yes" || v == "no";
     }},
};

std::string Describe(const Request &m) {
    return SizeText(m) + " at " + sim::ShownNumber(m.fps) + " fps, WDR mode " +
           WdrOptionName(m.wdrMode) + ", sequence " + SequenceText(m) + ", first frame " +
           FirstFrameText(m);
}

std::string Trim(const std::string &text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    const std::size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

MadeFor MadeForOf(const Request &request, unsigned imageMode) {
    MadeFor madeFor;
    static_cast<Request &>(madeFor) = request;
    madeFor.imageMode = imageMode;
    return madeFor;
}

std::string MadeForLines(const MadeFor &madeFor) {
    std::string lines;
    for (const Field &field : kFields) {
        lines += std::string("# ") + field.key + ": " + field.write(madeFor) + "\n";
    }
    return lines;
}

bool ReadMadeFor(const std::string &path, const std::vector<Comment> &comments, MadeFor &madeFor,
                 bool &found, std::string &error) {
    found = false;
    for (const Comment &comment : comments) {
        const std::size_t colon = comment.text.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string key = Trim(comment.text.substr(0, colon));
        const std::string value = Trim(comment.text.substr(colon + 1));
        for (const Field &field : kFields) {
            if (field.read == nullptr || key != field.key) {
                continue;
            }
            if (!field.read(value, madeFor)) {
                error = path + ":" + std::to_string(comment.line) + ": unreadable " + key + " '" +
                        value + "' in the header";
                return false;
            }
            found = true;
        }
    }
    return true;
}

bool TakeMadeFor(const std::string &path, const MadeFor &madeFor, RequestOptions &o,
                 std::string &error) {
    // The request the options name, the header's where they name nothing.
    const Request &header = madeFor;
    Request named = header;
    if (o.sizeGiven) {
        named.width = o.request.width;
        named.height = o.request.height;
    }
    named.fps = o.fpsGiven ? o.request.fps : named.fps;
    named.wdrMode = o.wdrGiven ? o.request.wdrMode : named.wdrMode;
    named.sequence = o.request.sequence != nullptr ? o.request.sequence : named.sequence;
    named.firstFrame = o.request.firstFrame && named.firstFrame;
    if (named != header) {
        error = "'" + path + "' was taken for " + Describe(madeFor) + "; the options name " +
                Describe(named);
        return false;
    }
    o.request = header;
    return true;
}

bool TakeCaptureHeader(const std::string &path, const std::vector<Comment> &comments,
                       RequestOptions &options, std::string &error, bool *headerFound) {
    MadeFor madeFor = MadeForOf(options.request, 0);
    bool found = false;
    const bool taken = ReadMadeFor(path, comments, madeFor, found, error) &&
                       (!found || TakeMadeFor(path, madeFor, options, error));
    if (headerFound != nullptr) {
        *headerFound = found;
    }
    return taken;
}

std::string AssumedRequest(const std::string &path, bool headerFound, const RequestOptions &o) {
    if (headerFound || o.sizeGiven || o.fpsGiven || o.wdrGiven) {
        return "";
    }
    return "no header in '" + path + "': taken for the request " + RequestText(o.request) +
           "; --size, --fps and --wdr name another";
}

}  // namespace ar0330::simcli
