// SPDX-License-Identifier: Apache-2.0
// What a reply reader made of one reply, comparable across readers: the values, or the
// CCommException's message, or which of Xerces-C's exceptions passed.
#pragma once

#include <ostream>
#include <string>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "soap/comm_exception.h"
#include "soap/param_map.h"

namespace emrclient::testing {

struct ReplyOutcome {
    enum class Kind { Values, Message, XmlException, DomException };
    Kind kind = Kind::Values;
    ResultList values;
    WideString message;

    bool operator==(const ReplyOutcome& other) const {
        return kind == other.kind && values == other.values && message == other.message;
    }
};

// Runs read(results) with results holding a stale value first; values count only when read
// returned, and then results must hold them.
template <typename Read>
ReplyOutcome OutcomeOf(Read read) {
    ReplyOutcome outcome;
    ResultList results = {u"stale"};
    try {
        read(results);
        outcome.values = results;
        return outcome;
    } catch (const CCommException& e) {
        outcome.kind = ReplyOutcome::Kind::Message;
        outcome.message = e.message();
    } catch (const xercesc::XMLException& e) {
        outcome.kind = ReplyOutcome::Kind::XmlException;
        outcome.message = e.getMessage();
    } catch (const xercesc::DOMException&) {
        outcome.kind = ReplyOutcome::Kind::DomException;
    }
    // A failure leaves no values behind.
    if (!results.empty()) {
        outcome.values = {u"<values left after a failure>"};
    }
    return outcome;
}

inline std::ostream& operator<<(std::ostream& out, const ReplyOutcome& outcome) {
    auto ascii = [](const WideString& text) {
        std::string bytes;
        for (char16_t unit : text) {
            bytes += unit < 0x80 ? static_cast<char>(unit) : '?';
        }
        return bytes;
    };
    out << "kind " << static_cast<int>(outcome.kind) << " message \"" << ascii(outcome.message)
        << "\" values";
    for (const WideString& value : outcome.values) {
        out << " [" << ascii(value) << "]";
    }
    return out;
}

}  // namespace emrclient::testing
