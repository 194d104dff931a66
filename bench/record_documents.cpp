// SPDX-License-Identifier: Apache-2.0
#include "record_documents.h"

#include <array>
#include <cstdio>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

namespace emrclient::bench {

namespace {

using Attributes = std::vector<std::pair<std::string_view, std::string>>;

// Indented XML text, counting the elements it writes.
class XmlText {
  public:
    // The declaration counts towards size() but not towards the element count.
    XmlText() { text_ = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"; }

    void Open(std::string_view tag, const Attributes& attributes = {}) {
        StartTag(tag, attributes);
        text_ += ">\n";
        // Pushed only after StartTag, which indents by the number of elements already open.
        open_.push_back(tag);
    }

    // Content and attribute values are written as they are, so markup characters must arrive as
    // references, such as &gt; in kNotes. The element is complete on return and never enters
    // open_.
    void Leaf(std::string_view tag, std::string_view content, const Attributes& attributes = {}) {
        StartTag(tag, attributes);
        text_ += '>';
        text_ += content;
        text_ += "</";
        text_ += tag;
        text_ += ">\n";
    }

    // Needs an open element. The depth is one less than the stack size, which matches the indent
    // Open used before it pushed the tag.
    void Close() {
        Indent(open_.size() - 1);
        text_ += "</";
        text_ += open_.back();
        text_ += ">\n";
        open_.pop_back();
    }

    // Bytes of UTF-8 written so far, not characters; the end tags still owed by open elements are
    // not included.
    std::size_t size() const { return text_.size(); }

    // Closes what is still open, innermost first, so callers may leave root and its containers
    // open. The text is moved out, which leaves the builder spent.
    RecordDocument Finish() {
        while (!open_.empty()) {
            Close();
        }
        return RecordDocument{std::move(text_), elements_};
    }

  private:
    void Indent(std::size_t depth) { text_.append(2 * depth, ' '); }

    void StartTag(std::string_view tag, const Attributes& attributes) {
        Indent(open_.size());
        text_ += '<';
        text_ += tag;
        for (const auto& [name, value] : attributes) {
            text_ += ' ';
            text_ += name;
            text_ += "=\"";
            text_ += value;
            text_ += '"';
        }
        ++elements_;
    }

    std::string text_;
    // Views of the callers' tag names, innermost last; the names must outlive the element, as
    // string literals do.
    std::vector<std::string_view> open_;
    std::size_t elements_ = 0;
};

// The size of each table picked from is part of the generated result: Pick draws an index within
// it, so adding an entry can change the documents for a given generatorStart.
constexpr std::array<std::string_view, 8> kSurnames = {"王", "李", "张", "刘",
                                                       "陈", "杨", "赵", "黄"};
constexpr std::array<std::string_view, 8> kGivenNames = {"建国", "秀英", "志强", "丽华",
                                                         "海燕", "德明", "桂兰", "文博"};
constexpr std::array<std::string_view, 6> kDepartments = {"心血管内科", "呼吸内科", "普外科",
                                                          "神经内科",   "骨科",     "消化内科"};
constexpr std::array<std::string_view, 4> kSites = {"腋温", "口温", "肛温", "耳温"};
constexpr std::array<std::string_view, 6> kEvents = {"入院", "手术", "转科",
                                                     "分娩", "出院", "请假"};
// Nursing notes; some carry markup characters, written as references as a service does.
constexpr std::array<std::string_view, 10> kNotes = {
    "患者神志清楚，精神尚可，夜间睡眠好。", "体温偏高，遵医嘱予物理降温，半小时后复测。",
    "诉切口疼痛，评分3分，已通知医生。",    "血压&gt;140/90mmHg，嘱卧床休息，继续观察。",
    "进食半流质，无恶心呕吐，大小便正常。", "静脉输液通畅，穿刺处无红肿渗出。",
    "心率&lt;60次/分，已报告值班医生。",    "协助翻身拍背，皮肤完整无压红。",
    "遵医嘱抽血送检，标本已送检验科。",     "家属陪护，已做跌倒&amp;坠床风险宣教。"};
constexpr std::array<std::string_view, 8> kPhrases = {
    "患者于今日晨起自觉胸闷、气促，活动后加重，休息后可缓解，",
    "查体：神志清，精神可，双肺呼吸音粗，未闻及明显干湿性啰音，",
    "心率齐，各瓣膜听诊区未闻及病理性杂音，腹软，无压痛及反跳痛，",
    "辅助检查回报血常规、肝肾功能、电解质未见明显异常，",
    "结合病史、症状、体征及辅助检查，诊断基本明确，",
    "治疗上继续予抗感染、化痰、营养支持等对症处理，",
    "向患者及家属交代病情及注意事项，表示理解并同意，",
    "上级医师查房后指示：继续目前治疗方案，密切观察病情变化。"};
constexpr std::array<std::string_view, 6> kSections = {
    "首次病程记录", "日常病程记录", "上级医师查房记录", "会诊记录", "阶段小结", "术后病程记录"};

// All variation comes from this one engine, so a document depends on the start value and on the
// sequence of draws. Adding, removing or reordering a draw changes what follows it. The standard
// leaves the distribution's algorithm open, so another standard library may give other documents.
class Source {
  public:
    explicit Source(std::uint32_t generatorStart) : engine_(generatorStart) {}

    // Both ends are included.
    int Between(int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(engine_);
    }

    template <typename Texts>
    std::string_view Pick(const Texts& texts) {
        // The table must not be empty, or the upper bound would be -1.
        return texts[static_cast<std::size_t>(Between(0, static_cast<int>(texts.size()) - 1))];
    }

    std::string Name() { return std::string(Pick(kSurnames)) + std::string(Pick(kGivenNames)); }

    // A decimal with one digit after the point, low to high tenths.
    std::string Tenths(int low, int high) {
        // A draw of 365 gives "36.5" and 360 gives "36.0"; the split into quotient and remainder
        // relies on the value not being negative.
        int value = Between(low, high);
        return std::to_string(value / 10) + "." + std::to_string(value % 10);
    }

  private:
    std::mt19937 engine_;
};

std::string Number(int value) {
    return std::to_string(value);
}

// Takes a day counted from zero: 0 gives 2024-03-01 and 27 gives 2024-03-28, then 28 wraps to
// 2024-03-01. Long documents therefore repeat dates, while dayno in WriteDay keeps counting.
std::string Date(int day) {
    char text[16];
    std::snprintf(text, sizeof text, "2024-03-%02d", day % 28 + 1);
    return text;
}

std::string Clock(int hour) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d:00", hour);
    return text;
}

// These are the first draws of each document, so a change in their number shifts all the random
// content after the patient.
void WritePatient(XmlText& xml, Source& source) {
    xml.Open("patient");
    xml.Leaf("name", source.Name());
    xml.Leaf("sex", source.Between(0, 1) == 0 ? "男" : "女");
    xml.Leaf("age", Number(source.Between(18, 90)) + "岁");
    xml.Leaf("patientid", "P" + Number(source.Between(100000, 999999)));
    xml.Leaf("eventno", "ZY" + Number(source.Between(1000000, 9999999)));
    xml.Leaf("dept", source.Pick(kDepartments));
    xml.Leaf("bed", Number(source.Between(1, 60)) + "床");
    xml.Leaf("intime", "2024-03-01 08:30:00");
    xml.Leaf("diagnosis", "冠状动脉粥样硬化性心脏病；高血压病3级（极高危）");
    xml.Close();
}

// A nursing note of a few sentences.
std::string Note(Source& source) {
    std::string text;
    // The count is drawn once, in the initialiser. Sentences are picked independently, so one note
    // may repeat a sentence.
    for (int count = source.Between(6, 11); count > 0; --count) {
        text += source.Pick(kNotes);
    }
    return text;
}

void WriteMeasurement(XmlText& xml, Source& source, int hour) {
    xml.Open("record", {{"time", Clock(hour)}});
    xml.Leaf("temperature", source.Tenths(360, 395),
             {{"unit", "℃"}, {"site", std::string(source.Pick(kSites))}});
    xml.Leaf("pulse", Number(source.Between(60, 110)), {{"unit", "次/分"}});
    xml.Leaf("breath", Number(source.Between(14, 24)), {{"unit", "次/分"}});
    xml.Open("bloodpressure", {{"unit", "mmHg"}});
    xml.Leaf("systolic", Number(source.Between(100, 160)));
    xml.Leaf("diastolic", Number(source.Between(60, 100)));
    xml.Close();
    // True for one value in ten, so the number of elements per measurement varies.
    if (source.Between(0, 9) == 0) {
        xml.Leaf("event", source.Pick(kEvents));
    }
    xml.Leaf("note", Note(source));
    xml.Leaf("nurse", source.Name());
    xml.Close();
}

void WriteDay(XmlText& xml, Source& source, int day) {
    xml.Open("day", {{"date", Date(day)}, {"dayno", Number(day + 1)}});
    // Six measurements a day, at 02:00, 06:00 and so on up to 22:00.
    for (int hour = 2; hour < 24; hour += 4) {
        WriteMeasurement(xml, source, hour);
    }
    xml.Open("summary");
    xml.Leaf("intake", Number(source.Between(1000, 3000)), {{"unit", "ml"}});
    xml.Leaf("output", Number(source.Between(800, 2500)), {{"unit", "ml"}});
    xml.Leaf("urine", Number(source.Between(600, 2000)), {{"unit", "ml"}});
    xml.Leaf("stool", Number(source.Between(0, 3)), {{"unit", "次"}});
    xml.Leaf("weight", source.Tenths(450, 900), {{"unit", "kg"}});
    xml.Leaf("allergy", "青霉素（+）");
    xml.Close();
    xml.Close();
}

std::string Paragraph(Source& source) {
    std::string text;
    for (int count = source.Between(3, 8); count > 0; --count) {
        text += source.Pick(kPhrases);
    }
    return text;
}

// The index only sets the date, which wraps as in Date; the title is drawn, so titles follow no
// order and may repeat.
void WriteSection(XmlText& xml, Source& source, int index) {
    xml.Open("section", {{"title", std::string(source.Pick(kSections))}, {"date", Date(index)}});
    xml.Leaf("doctor", source.Name());
    for (int count = source.Between(2, 5); count > 0; --count) {
        xml.Leaf("paragraph", Paragraph(source));
    }
    xml.Open("orders");
    for (int count = source.Between(1, 4); count > 0; --count) {
        xml.Leaf("order", "阿司匹林肠溶片 100mg 口服 每日一次", {{"kind", "长期"}});
    }
    xml.Close();
    xml.Close();
}

}  // namespace

// The shape is fixed: root, patient with nine leaves, week and seven daydate leaves make 19
// elements, and only the patient's values vary with the start value.
RecordDocument EntireRecordDocument(std::uint32_t generatorStart) {
    Source source(generatorStart);
    XmlText xml;
    xml.Open("root");
    WritePatient(xml, source);
    xml.Open("week", {{"no", "1"}});
    for (int day = 0; day < 7; ++day) {
        xml.Leaf("daydate", Date(day), {{"dayno", Number(day + 1)}});
    }
    return xml.Finish();
}

RecordDocument TemperatureChartDocument(std::size_t targetBytes, std::uint32_t generatorStart) {
    Source source(generatorStart);
    XmlText xml;
    xml.Open("root");
    WritePatient(xml, source);
    xml.Open("chart");
    // The size is checked between whole days, so the text ends somewhat past the target; a target
    // the patient block already reaches gives an empty chart.
    for (int day = 0; xml.size() < targetBytes; ++day) {
        WriteDay(xml, source, day);
    }
    return xml.Finish();
}

RecordDocument BaseRecordDocument(std::size_t targetBytes, std::uint32_t generatorStart) {
    // Starts one further than the other documents do, so the same generatorStart gives this record
    // a different sequence of draws from theirs.
    Source source(generatorStart + 1);
    XmlText xml;
    xml.Open("root", {{"type", "2"}});
    WritePatient(xml, source);
    // A record system nests documents under elements named root; the merged record renames them.
    xml.Open("root", {{"kind", "course"}});
    // Sections are written whole, so the last one carries the text to the target or beyond it.
    // Finish then closes both root elements.
    for (int index = 0; xml.size() < targetBytes; ++index) {
        WriteSection(xml, source, index);
    }
    return xml.Finish();
}

}  // namespace emrclient::bench
