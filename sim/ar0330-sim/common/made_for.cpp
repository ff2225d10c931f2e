// SPDX-License-Identifier: MIT
#include "made_for.h"

#include <iterator>

#include "decimal.h"
#include "mode_names.h"
#include "option_values.h"
#include "start_up_sequences.h"

namespace ar0330::simcli {
namespace {

// Turns a request into "# key: value" header lines and takes such lines back from a capture's
// comments, both through one table, so a key is spelled the same way in both directions. Reading
// starts from the options' request, lays the header's values over it, then lays the named options
// over those. Any difference that last step makes is refused. The caller's options change only
// once the whole header has been read and agrees.
constexpr char kSensorInit[] = "sensor_init";

// The request, and the image mode the driver chose for it.
struct MadeFor : Request {
    unsigned imageMode = 0;
};

// One header line each; `read` takes the value back, false when it does not
// read. The image mode is written only.
struct Field {
    const char *key;
    std::string (*write)(const MadeFor &);
    bool (*read)(const std::string &value, MadeFor &m);
};

// Order matters: Describe takes entries 0 and 1, size and frame rate, by position and adds the
// others in table order. A null `read` marks a line that is neither read back nor described.
const Field kFields[] = {
    {"size",
     [](const MadeFor &m) { return std::to_string(m.width) + "x" + std::to_string(m.height); },
     [](const std::string &v, MadeFor &m) { return ParseSize(v, m.width, m.height); }},
    {"frame rate", [](const MadeFor &m) { return sim::ShownNumber(m.fps) + " fps"; },
     [](const std::string &v, MadeFor &m) {
         // The unit must end the value: "30 fps" gives unit 2, 2 + 4 is the length 6, and "30" is
         // parsed; "30 fps x" is refused.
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
    {"sequence",
     [](const MadeFor &m) { return std::string(m.sequence != nullptr ? m.sequence : kSensorInit); },
     [](const std::string &v, MadeFor &m) {
         void (*run)(void) = nullptr;
         // A null sequence stands for sensor_init, and a failed lookup gives null too, so the name
         // is compared again below to tell the two apart. `run` only receives the lookup's second
         // result and is dropped.
         m.sequence = v == kSensorInit ? nullptr : FindSequence(v, &run);
         return v == kSensorInit || m.sequence != nullptr;
     }},
    {"first frame", [](const MadeFor &m) { return std::string(m.firstFrame ? "yes" : "no"); },
     [](const std::string &v, MadeFor &m) {
         m.firstFrame = v == "yes";
         return v == "yes" || v == "no";
     }},
};

// "WxH at F fps, WDR mode W, sequence S, first frame F": the values of the
// header's lines, those read back named.
std::string Describe(const Request &request) {
    // The 0 is never shown, since the image mode's null `read` keeps it out of the loop.
    const MadeFor m{request, 0};
    std::string text = kFields[0].write(m) + " at " + kFields[1].write(m);
    for (auto field = std::begin(kFields) + 2; field != std::end(kFields); ++field) {
        if (field->read != nullptr) {
            text += ", " + std::string(field->key) + " " + field->write(m);
        }
    }
    return text;
}

// Stripping '\r' lets a capture with CRLF line ends match its keys and values. Blank text gives an
// empty string.
std::string Trim(const std::string &text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    const std::size_t last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

std::string MadeForLines(const Request &request, unsigned imageMode) {
    const MadeFor madeFor{request, imageMode};
    std::string lines;
    for (const Field &field : kFields) {
        lines += std::string("# ") + field.key + ": " + field.write(madeFor) + "\n";
    }
    return lines;
}

bool TakeCaptureHeader(const std::string &path, const std::vector<Comment> &comments,
                       RequestOptions &o, std::string &error, bool *headerFound) {
    // Starting from the options' request means a key the header lacks keeps its present value and
    // cannot cause a mismatch below.
    MadeFor header{o.request, 0};
    bool found = false;
    for (const Comment &comment : comments) {
        // Only the first colon splits, so a value may hold more of them. A comment with no colon
        // or an unknown key is passed over.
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
            if (!field.read(value, header)) {
                error = path + ":" + std::to_string(comment.line) + ": unreadable " + key + " '" +
                        value + "' in the header";
                return false;
            }
            // One readable line is enough to count as a header; where a key is repeated, the last
            // value stands.
            found = true;
        }
    }
    if (headerFound != nullptr) {
        *headerFound = found;
    }
    if (!found) {
        return true;
    }
    // The request the options name, the header's where they name nothing.
    Request named = header;
    if (o.sizeGiven) {
        named.width = o.request.width;
        named.height = o.request.height;
    }
    // With "30 fps" in the header, --fps 25 makes `named` differ and is refused, while no --fps
    // copies the 30 and agrees.
    named.fps = o.fpsGiven ? o.request.fps : named.fps;
    named.wdrMode = o.wdrGiven ? o.request.wdrMode : named.wdrMode;
    named.sequence = o.request.sequence != nullptr ? o.request.sequence : named.sequence;
    // Only a false in the options can conflict here: a true one takes the header's value, "no"
    // included.
    named.firstFrame = o.request.firstFrame && named.firstFrame;
    if (named != header) {
        error = "'" + path + "' was taken for " + Describe(header) + "; the options name " +
                Describe(named);
        return false;
    }
    // Copies the Request part alone; the image mode stays behind.
    o.request = header;
    return true;
}

std::string AssumedRequest(const std::string &path, bool headerFound, const RequestOptions &o) {
    if (headerFound || o.sizeGiven || o.fpsGiven || o.wdrGiven) {
        return "";
    }
    return "no header in '" + path + "': taken for the request " + RequestText(o.request) +
           "; --size, --fps and --wdr name another";
}

}  // namespace ar0330::simcli
