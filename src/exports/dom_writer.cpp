#include "exports/dom_writer.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationLS.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstring>
#include <stdexcept>

#include "text/conversions.h"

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

// Encodes the writer's UTF-16 output as it arrives. The writer hands over a few units at a
// time around every escaped character, so they are gathered first and encoded in runs.
class AnsiTarget final : public XMLFormatTarget {
  public:
    explicit AnsiTarget(std::string& text) : encoder_(text) { run_.reserve(kRunUnits); }

    void writeChars(const XMLByte* const bytes, const XMLSize_t count, XMLFormatter*) override {
        const std::size_t units = count / sizeof(char16_t);
        const std::size_t at = run_.size();
        run_.resize(at + units);
        std::memcpy(&run_[at], bytes, units * sizeof(char16_t));
        if (run_.size() >= kRunUnits) {
            EncodeRun();
        }
    }

    void Finish() {
        EncodeRun();
        encoder_.Finish();
    }

  private:
    static constexpr std::size_t kRunUnits = 8192;

    void EncodeRun() {
        encoder_.Append(run_.data(), run_.size());
        run_.clear();
    }

    WideString run_;
    AnsiPieceEncoder encoder_;
};

template <typename T>
struct Release {
    void operator()(T* object) const { object->release(); }
};

}  // namespace

DomWriter::DomWriter() {
    implementation_ =
        static_cast<DOMImplementationLS*>(DOMImplementationRegistry::getDOMImplementation(u"LS"));
    serializer_.reset(implementation_->createLSSerializer());
}

WideString DomWriter::Write(const DOMNode& node, std::size_t expectedUnits) {
    WideString text;
    text.reserve(expectedUnits);
    WideStringTarget target(text);
    Serialize(node, target);
    return text;
}

std::string DomWriter::WriteAnsi(const DOMNode& node, std::size_t expectedBytes) {
    std::string text;
    text.reserve(expectedBytes);
    AnsiTarget target(text);
    Serialize(node, target);
    target.Finish();
    return text;
}

void DomWriter::Serialize(const DOMNode& node, XMLFormatTarget& target) {
    std::unique_ptr<DOMLSOutput, Release<DOMLSOutput>> output(implementation_->createLSOutput());
    output->setByteStream(&target);
    // The library's own UTF-16, in the machine's byte order; no byte-order mark is written
    // (the writer's default).
    output->setEncoding(XMLUni::fgUTF16EncodingString);
    if (!serializer_->write(&node, output.get())) {
        throw std::runtime_error("the DOM writer gave no text");
    }
}

}  // namespace emrclient
