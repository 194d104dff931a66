// SPDX-License-Identifier: Apache-2.0
#include "text/dom_writer.h"

#include <xercesc/dom/DOMLSException.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstring>
#include <stdexcept>

#include "platform/settings.h"

namespace emrclient {

using namespace xercesc;

namespace {

// Takes the writer's UTF-16 output straight into the result string: what writeToString does,
// without its growing buffer and the two copies made from it.
class WideStringTarget final : public XMLFormatTarget {
  public:
    explicit WideStringTarget(WideString& text) : text_(text) {}

    void writeChars(const XMLByte* const bytes, const XMLSize_t count, XMLFormatter*) override {
        const std::size_t units = count / sizeof(char16_t);
        const std::size_t at = text_.size();
        text_.resize(at + units);
        std::memcpy(&text_[at], bytes, units * sizeof(char16_t));
    }

  private:
    WideString& text_;
};

// Hands the writer's UTF-16 output on to a sink. The writer hands over a few units at a time
// around every escaped character, so they are gathered first and passed on in runs.
class SinkTarget final : public XMLFormatTarget {
  public:
    explicit SinkTarget(Utf16Sink& sink) : sink_(sink) {
        run_.reserve(settings::kAnsiEncoderRunUnits);
    }

    void writeChars(const XMLByte* const bytes, const XMLSize_t count, XMLFormatter*) override {
        const std::size_t units = count / sizeof(char16_t);
        const std::size_t at = run_.size();
        run_.resize(at + units);
        std::memcpy(&run_[at], bytes, units * sizeof(char16_t));
        if (run_.size() >= settings::kAnsiEncoderRunUnits) {
            PassRun();
        }
    }

    void PassRun() {
        sink_.Put(run_.data(), run_.size());
        run_.clear();
    }

  private:
    Utf16Sink& sink_;
    WideString run_;
};

}  // namespace

DomWriter::DomWriter() : serializer_(XmlImplementation().createLSSerializer()) {}

bool DomWriter::WriteTo(const DOMNode& node, XMLFormatTarget& target, const XMLCh* encoding) {
    XmlOwned<DOMLSOutput> output(XmlImplementation().createLSOutput());
    output->setByteStream(&target);
    output->setEncoding(encoding);
    try {
        return serializer_->write(&node, output.get());
    } catch (const DOMLSException&) {
        // Without an error handler the serializer reports some failed writes by this
        // exception instead of its result.
        return false;
    }
}

WideString DomWriter::Write(const DOMNode& node, std::size_t expectedUnits) {
    WideString text;
    text.reserve(expectedUnits);
    WideStringTarget target(text);
    WriteUtf16(node, target);
    return text;
}

void DomWriter::Write(const DOMNode& node, Utf16Sink& out) {
    SinkTarget target(out);
    WriteUtf16(node, target);
    target.PassRun();
}

// The library's own UTF-16, in the machine's byte order.
void DomWriter::WriteUtf16(const DOMNode& node, XMLFormatTarget& target) {
    if (!WriteTo(node, target, XMLUni::fgUTF16EncodingString)) {
        throw std::runtime_error("the DOM writer gave no text");
    }
}

}  // namespace emrclient
