// Tests of the photo name built from one roster row, without windows.
#include "PhotoName.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const QString kFolder = QStringLiteral("/photos");

QString Question(int column, bool odd = false)
{
    return QStringLiteral("提示:\r第") + QString::number(column) + QStringLiteral("列为空,继续此项操作吗?") +
           (odd ? QStringLiteral("11") : QString());
}

// The rules of a first start: rule 1 the identity-card number, rule 2 school code, class and
// name; separators "_"; rule 2 as soon as a rule-1 part is empty; probe column 3.
NamingRules Defaults()
{
    NamingRules rules;
    rules.rule1[5] = {2, 1};
    rules.rule2[3] = {5, 1};
    rules.rule2[4] = {3, 2};
    rules.rule2[5] = {0, 3};
    rules.separator1 = rules.separator2 = QStringLiteral("_");
    rules.anyEmpty = true;
    rules.probeColumn = 3;
    return rules;
}

// A roster row as the grid holds it: row number, name, sex, number, class, photo taken, school.
QStringList Row(const char *name, const char *id, const char *cls, const char *school)
{
    return {QStringLiteral("1"), QString::fromUtf8(name), QStringLiteral("男"), QString::fromUtf8(id),
            QString::fromUtf8(cls), QStringLiteral("否"), QString::fromUtf8(school)};
}

// Answers the questions in order and records them; a question beyond the answers fails.
struct Operator {
    std::vector<bool> answers;
    QStringList questions;

    EmptyPartQuestion Ask()
    {
        return [this](const QString &question) -> bool {
            questions << question;
            if (questions.size() > static_cast<int>(answers.size())) {
                ADD_FAILURE() << "unexpected question " << questions.size();
                return false;
            }
            return answers[questions.size() - 1];
        };
    }
};

} // namespace

TEST(PhotoNameTest, RulesAndQuestions)
{
    using R = PhotoNameRefusal;
    const bool yes = true, no = false;
    struct Case {
        const char *what;
        void (*change)(NamingRules &);
        QStringList cells;
        std::vector<bool> answers;
        QString name;
        QStringList questions;
        R refusal;
    } cases[] = {
        {"number present", nullptr, Row("张三", "N1", "一班", "S1"), {}, "N1.JPG", {}, R::None},
        {"number empty", nullptr, Row("张三", "", "一班", "S1"), {}, "S1_一班_张三.JPG", {}, R::None},
        {"class empty, yes", nullptr, Row("张三", "", "", "S1"), {yes}, "S1__张三.JPG", {Question(4)}, R::None},
        {"class empty, no", nullptr, Row("张三", "", "", "S1"), {no}, "", {Question(4)}, R::Declined},
        // The separator before ".JPG" stays for an accepted empty last part.
        {"name empty, ticked", nullptr, Row("", "", "一班", "S1"), {yes}, "S1_一班__.JPG", {Question(1)}, R::None},
        {"name empty, probe 3", [](NamingRules &r) { r.anyEmpty = false; }, Row("", "", "一班", "S1"), {yes},
         "S1_一班__.JPG", {Question(1, true)}, R::None},
        {"name empty, probe 3, no", [](NamingRules &r) { r.anyEmpty = false; }, Row("", "", "一班", "S1"), {no}, "",
         {Question(1, true)}, R::Declined},
        // The probe column alone decides, whether rule 1's own part is there or not.
        {"probe 1 empty", [](NamingRules &r) { r.anyEmpty = false; r.probeColumn = 1; }, Row("", "N1", "一班", "S1"),
         {yes}, "S1_一班__.JPG", {Question(1, true)}, R::None},
        {"probe 1 present", [](NamingRules &r) { r.anyEmpty = false; r.probeColumn = 1; }, Row("张三", "", "一班", "S1"),
         {}, ".JPG", {}, R::None},
        // A probe column beyond the row reads as empty.
        {"probe beyond the row", [](NamingRules &r) { r.anyEmpty = false; r.probeColumn = 9; },
         Row("张三", "N1", "一班", "S1"), {}, "S1_一班_张三.JPG", {}, R::None},
        // A no stops rule 2 at once: no question about the later parts.
        {"two empty, no", nullptr, Row("", "", "", "S1"), {no}, "", {Question(4)}, R::Declined},
        {"all empty, yes", nullptr, Row("", "", "", ""), {yes, yes, yes}, "___.JPG",
         {Question(6), Question(4), Question(1)}, R::None},
        // A short row reads as empty beyond its end.
        {"short row", nullptr, {"1", "张三", "男", ""}, {yes, yes}, "__张三.JPG", {Question(6), Question(4)}, R::None},
        {"other separators", [](NamingRules &r) { r.separator2 = QStringLiteral(" - "); }, Row("张三", "", "一班", "S1"),
         {}, "S1 - 一班 - 张三.JPG", {}, R::None},
        {"no separator", [](NamingRules &r) { r.separator2.clear(); }, Row("张三", "", "一班", "S1"), {},
         "S1一班张三.JPG", {}, R::None},
        // Rule 1 without parts never switches: no name and no question.
        {"rule 1 without parts", [](NamingRules &r) { r.rule1[5] = {}; }, Row("张三", "", "一班", "S1"), {}, "", {},
         R::None},
        {"rule 2 without parts",
         [](NamingRules &r) {
             for (NamingSlot &s : r.rule2)
                 s = {};
         },
         Row("张三", "", "一班", "S1"), {}, "", {}, R::None},
        {"two rule-1 parts",
         [](NamingRules &r) {
             r.rule1[4] = {0, 5};
             r.rule1[5] = {3, 6};
             r.separator1 = QStringLiteral("-");
         },
         Row("张三", "", "一班", "S1"), {}, "张三-一班.JPG", {}, R::None},
        // The builder walks the slots by index: order numbers that do not follow it are not consulted.
        {"forced slot behind a kept one", [](NamingRules &r) { r.rule1[4] = {0, 5}; }, Row("张三", "N1", "一班", "S1"),
         {}, "张三_N1.JPG", {}, R::None},
        // A slot from a damaged settings file is no part.
        {"damaged slots",
         [](NamingRules &r) {
             r.rule1[3] = {9, 4};
             r.rule1[4] = {-1, 5};
             r.rule2[0] = {4, 0};
             r.rule2[1] = {2, 7};
         },
         Row("张三", "N1", "一班", "S1"), {}, "N1.JPG", {}, R::None},
        // Roster cells and typed separators that leave the folder or are no file name.
        {"cell leaves the folder", nullptr, Row("张三", "../x", "一班", "S1"), {}, "../x.JPG", {}, R::InvalidName},
        {"cell with a control character", nullptr, Row("张三", "a\nb", "一班", "S1"), {}, "a\nb.JPG", {},
         R::InvalidName},
        {"dots stay inside", nullptr, Row("张三", "..", "一班", "S1"), {}, "...JPG", {}, R::None},
        {"separator leaves the folder", [](NamingRules &r) { r.separator2 = QStringLiteral("/"); },
         Row("x", "", "..", ".."), {}, "../../x.JPG", {}, R::InvalidName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        NamingRules rules = Defaults();
        if (c.change)
            c.change(rules);
        Operator op{c.answers, {}};
        const PhotoName built = PhotoNameForRow(rules, c.cells, kFolder, op.Ask());
        EXPECT_EQ(built.name, c.name);
        EXPECT_EQ(op.questions, c.questions);
        EXPECT_EQ(built.refusal, c.refusal);
    }
}

TEST(PhotoNameTest, RefusalMessageAndPath)
{
    using R = PhotoNameRefusal;
    struct Case {
        const char *what;
        QString folder;
        QStringList cells;
        bool answer;
        R refusal;
        QString message, path;
    } cases[] = {
        {"a name", QStringLiteral("/photos"), Row("张三", "N1", "一班", "S1"), true, R::None, "", "/photos/N1.JPG"},
        {"folder ending in /", QStringLiteral("/photos/"), Row("张三", "N1", "一班", "S1"), true, R::None, "",
         "/photos/N1.JPG"},
        {"no folder", QString(), Row("张三", "N1", "一班", "S1"), true, R::None, "", "N1.JPG"},
        {"Chinese name", QStringLiteral("照片"), Row("张三", "", "一班", "学校"), true, R::None, "",
         "照片/学校_一班_张三.JPG"},
        // Declined: no name, and the crop goes on to the save, which refuses it.
        {"declined", QStringLiteral("/photos"), Row("张三", "", "", "S1"), false, R::Declined, "", "/photos/"},
        {"invalid", QStringLiteral("/photos"), Row("张三", "a/b", "一班", "S1"), true, R::InvalidName,
         "文件名不合法:a/b.JPG", ""},
        // 83 characters of three bytes and ".JPG" fit in 255 bytes, 84 do not.
        {"longest", QStringLiteral("/p"), {"1", "", "", QString(83, QChar(0x5F20))}, true, R::None, "",
         "/p/" + QString(83, QChar(0x5F20)) + ".JPG"},
        {"too long", QStringLiteral("/p"), {"1", "", "", QString(84, QChar(0x5F20))}, true, R::InvalidName,
         "文件名不合法:" + QString(84, QChar(0x5F20)) + ".JPG", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PhotoName built =
            PhotoNameForRow(Defaults(), c.cells, c.folder, [&](const QString &) { return c.answer; });
        EXPECT_EQ(built.refusal, c.refusal);
        EXPECT_EQ(built.message, c.message);
        EXPECT_EQ(built.path, c.path);
    }
}
