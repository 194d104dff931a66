// SPDX-License-Identifier: Apache-2.0
// The request envelope written as text against the DOM serializer's bytes (the request
// writer's DOM path, soap/dom_envelope.h), for method names, parameter names, values and
// namespaces taken from the input. Where the text writer takes a request its bytes must be the
// serializer's; through BuildRequest every request must give the serializer's bytes, or the
// same DOM exception with no request entries filled.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "soap/dom_envelope.h"
#include "soap/envelope_text.h"
#include "soap/soap_protocol11.h"
#include "soap/unwritable_parameter.h"

namespace {

using emrclient::ParamMap;
using emrclient::WideString;

// The request writer's DOM path alone: the envelope it writes, or the DOM's exception.
std::string DomBody(const WideString& method, const WideString& methodNamespace,
                    const ParamMap& params) {
    std::string body;
    emrclient::AppendEnvelopeByDom(method, methodNamespace, params, body);
    return body;
}

// Characters beyond ASCII that the writers treat differently: the edges of what XML 1.0 and
// the text writer accept, surrogates, C1 controls and ordinary CJK and Latin letters.
constexpr char16_t kSpecial[] = {
    0x0000, 0x0001, 0x0008, 0x000B, 0x001F, 0x007F, 0x0080, 0x0085, 0x009F, 0x00A0,
    0x00E9, 0x07FF, 0x0800, 0x2028, 0x4E2D, 0x75C5, 0xD7FF, 0xD800, 0xD834, 0xDBFF,
    0xDC00, 0xDD1E, 0xDFFF, 0xE000, 0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF,
};
constexpr std::size_t kMaxParams = 32;

// Takes texts from the input: a length byte, then that many units, each an ASCII byte as
// itself, a byte from 0x80 one of kSpecial, and 0xFF followed by two bytes any UTF-16 unit.
class Texts {
  public:
    Texts(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }

    WideString Next() {
        WideString text;
        if (empty()) {
            return text;
        }
        std::size_t length = data_[at_++];
        while (text.size() < length && !empty()) {
            const std::uint8_t byte = data_[at_++];
            if (byte < 0x80) {
                text.push_back(byte);
            } else if (byte == 0xFF && at_ + 2 <= size_) {
                text.push_back(static_cast<char16_t>(data_[at_] | (data_[at_ + 1] << 8)));
                at_ += 2;
            } else {
                text.push_back(kSpecial[(byte - 0x80) % std::size(kSpecial)]);
            }
        }
        return text;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Outcome {
    std::optional<short> exceptionCode;
    std::string body;
};

template <typename Write>
Outcome Capture(Write write) {
    Outcome outcome;
    try {
        outcome.body = write();
    } catch (const xercesc::DOMException& e) {
        outcome.exceptionCode = e.code;
    }
    return outcome;
}

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

// The fuzzer links the library's objects without its load hook, so it starts Xerces-C itself,
// once for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Texts texts(data, size);
    const WideString method = texts.Next();
    const WideString methodNamespace = texts.Next();
    ParamMap params;
    while (!texts.empty() && params.size() < kMaxParams) {
        WideString name = texts.Next();
        params[name] = texts.Next();
    }

    const Outcome reference = Capture([&] { return DomBody(method, methodNamespace, params); });
    std::string text;
    if (emrclient::AppendEnvelopeText(method, methodNamespace, params, text)) {
        Require(!reference.exceptionCode && text == reference.body);
    }

    // The protocol's own namespace is plain ASCII, so it reaches the envelope unchanged.
    static const WideString kNamespace = u"urn:wsORDO";
    const Outcome expected = Capture([&] { return DomBody(method, kNamespace, params); });
    emrclient::SoapProtocol11 protocol;
    protocol.SetNamespace(kNamespace);
    emrclient::RequestBuffers buffers{};
    // A value XML cannot carry is refused before anything is written.
    bool writable = true;
    for (const auto& [name, value] : params) {
        writable = writable && emrclient::IsXmlText(value);
    }
    if (!writable) {
        bool refused = false;
        try {
            protocol.BuildRequest(method, params, buffers);
        } catch (const emrclient::UnwritableParameter&) {
            refused = true;
        }
        Require(refused);
        for (const iovec& buffer : buffers) {
            Require(buffer.iov_base == nullptr);
        }
        return 0;
    }
    const Outcome built = Capture([&] {
        protocol.BuildRequest(method, params, buffers);
        return std::string(static_cast<const char*>(buffers[6].iov_base), buffers[6].iov_len);
    });
    Require(built.exceptionCode == expected.exceptionCode);
    Require(built.body == expected.body);
    Require(built.exceptionCode.has_value() == (buffers[6].iov_base == nullptr));
    return 0;
}
