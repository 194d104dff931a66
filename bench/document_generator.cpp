// SPDX-License-Identifier: Apache-2.0
#include "document_generator.h"

#include <unicode/ucnv.h>

#include <array>
#include <map>
#include <random>
#include <stdexcept>
#include <string_view>

namespace emrclient::bench {

namespace {

// Written here in UTF-8 and converted once to code page 936 bytes.
constexpr std::array<std::string_view, 24> kPhrases{
    "患者 自述 头痛 三天",
    "伴有 发热、 咳嗽",
    "体温 ３７．５ ℃",
    "脉搏 每分钟 ８８ 次",
    "呼吸 平稳",
    "血压 １２０／８０ mmHg",
    "神志 清楚， 精神 可",
    "双肺 呼吸音 清",
    "心律 齐， 未闻及 杂音",
    "腹软， 无 压痛",
    "既往 体健",
    "否认 药物 过敏史",
    "给予 抗感染 治疗",
    "嘱 多饮水， 注意 休息",
    "复查 血常规",
    "血糖 ６．１ mmol/L",
    "医师's 意见： 继续 观察",
    "护理 等级： 二级",
    "饮食： 普食",
    "入院 诊断： 上呼吸道 感染",
    "出院 小结",
    "病程 记录",
    "手术 名称： 无",
    "主治 医师 签名",
};
// Pasted unescaped into a double-quoted attribute, as kUnits is, so no entry may hold a double
// quote, an ampersand or a less-than sign.
constexpr std::array<std::string_view, 8> kSections{
    "入院记录", "病程记录", "体温单", "医嘱单", "检验报告", "护理记录", "出院小结", "会诊记录",
};
constexpr std::array<std::string_view, 6> kUnits{"℃", "次/分", "mmHg", "mmol/L", "g/L", "%"};

// The buffer leaves ample room: an ASCII byte stays one byte and a three-byte UTF-8 character
// becomes at most two. ucnv_convert returns the length written, to which the string is then cut.
std::string ToCodePage936(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    std::string out(utf8.size() * 2 + 4, '\0');
    int32_t length =
        ucnv_convert("windows-936", "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                     utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("code page 936 converter unavailable");
    }
    out.resize(static_cast<std::size_t>(length));
    return out;
}

template <std::size_t N>
std::array<std::string, N> Converted(const std::array<std::string_view, N>& texts) {
    std::array<std::string, N> converted;
    for (std::size_t i = 0; i < N; ++i) {
        converted[i] = ToCodePage936(texts[i]);
    }
    return converted;
}

// Builds one document by appending to document_.text. The bytes depend on the order of the draws
// from random_, so adding, dropping or moving a draw changes what follows it.
class DocumentWriter {
  public:
    explicit DocumentWriter(std::uint32_t generatorStart)
        : random_(generatorStart),
          phrases_(Converted(kPhrases)),
          sections_(Converted(kSections)),
          units_(Converted(kUnits)) {}

    // Moves document_ out at the end, so a writer serves for one call. The opening takes 44 bytes
    // and the closing tag 8: a target of 52 or less gets no section, just the final item as X1.
    GeneratedDocument Write(std::size_t targetBytes) {
        document_.text = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<root>\n";
        const std::string close = "</root>\n";
        for (unsigned section = 0; document_.text.size() + close.size() < targetBytes; ++section) {
            WriteSection(section);
        }
        // The last element with an xid holds text, so a search for it succeeds.
        document_.text += "  <item xid=\"" + NextTextXid() + "\">" + Phrase() + "</item>\n" + close;
        return std::move(document_);
    }

  private:
    // The distribution includes both ends, hence count - 1; a count of zero would wrap around.
    const std::string& Pick(const std::string* texts, std::size_t count) {
        return texts[std::uniform_int_distribution<std::size_t>(0, count - 1)(random_)];
    }
    const std::string& Phrase() { return Pick(phrases_.data(), phrases_.size()); }

    // Counts before naming, so the first value is X1. Calls must follow document order for lastXid
    // to name the last element.
    std::string NextXid() {
        ++document_.xidCount;
        document_.lastXid = "X" + std::to_string(document_.xidCount);
        return document_.lastXid;
    }
    // For an element that holds text.
    std::string NextTextXid() {
        std::string xid = NextXid();
        if (document_.firstTextXid.empty()) {
            document_.firstTextXid = xid;
        }
        return xid;
    }

    void WriteSection(unsigned section) {
        std::string& text = document_.text;
        text += "  <section name=\"" + Pick(sections_.data(), sections_.size()) + "\" no=\"" +
                std::to_string(section) + "\" time=\"2024-03-01 08:00\">\n";
        const int items = std::uniform_int_distribution<int>(4, 12)(random_);
        for (int i = 0; i < items; ++i) {
            WriteItem();
        }
        text += "    <note>" + Phrase() + " " + Phrase() + "</note>\n  </section>\n";
    }

    void WriteItem() {
        std::string& text = document_.text;
        // Draws 0 to 5: the first three cases get one sixth of the items apiece, and 3, 4 and 5
        // fall to plain text, half of them.
        switch (std::uniform_int_distribution<int>(0, 5)(random_)) {
            case 0:  // a measured value with a unit and a superscript
                text += "    <item xid=\"" + NextTextXid() + "\" unit=\"" +
                        Pick(units_.data(), units_.size()) + "\">" + Phrase() +
                        " 10<SUP>9</SUP> </item>\n";
                break;
            case 1:  // an empty field
                // NextXid keeps an empty element out of firstTextXid: if this is X1 and a text
                // item follows, firstTextXid becomes X2.
                text += "    <item xid=\"" + NextXid() + "\"/>\n";
                break;
            case 2:  // a field with a child element
                // Single quotes and spaces around the equals sign are well-formed too, so a search
                // for an xid meets both spellings.
                text += "    <field xid = '" + NextTextXid() + "'><label>" + Phrase() +
                        "</label> " + Phrase() + "</field>\n";
                break;
            default:  // plain text
                text += "    <item xid=\"" + NextTextXid() + "\" type=\"text\">" + Phrase() +
                        "， " + Phrase() + "。 </item>\n";
                break;
        }
    }

    std::mt19937 random_;
    std::array<std::string, kPhrases.size()> phrases_;
    std::array<std::string, kSections.size()> sections_;
    std::array<std::string, kUnits.size()> units_;
    GeneratedDocument document_;
};

}  // namespace

GeneratedDocument GenerateRecordDocument(std::size_t targetBytes, std::uint32_t generatorStart) {
    return DocumentWriter(generatorStart).Write(targetBytes);
}

// A std::map keeps its entries in place as others are added, so references given out earlier stay
// valid. Nothing locks the map, so calls must not overlap.
const GeneratedDocument& CachedRecordDocument(std::size_t targetBytes) {
    static std::map<std::size_t, GeneratedDocument> documents;
    auto found = documents.find(targetBytes);
    if (found == documents.end()) {
        found = documents.emplace(targetBytes, GenerateRecordDocument(targetBytes)).first;
    }
    return found->second;
}

// Appends whole lines until the size is reached, then cuts. For 40 bytes, two lines of 34 make 68,
// and the cut leaves six characters of the second. The text is ASCII, so no character is split.
std::string ReadingLines(std::size_t bytes) {
    std::string body;
    body.reserve(bytes);
    for (unsigned line = 0; body.size() < bytes; ++line) {
        body += "<item n=\"" + std::to_string(line) + "\">36.5 80 120/80</item>\n";
    }
    body.resize(bytes);
    return body;
}

}  // namespace emrclient::bench
