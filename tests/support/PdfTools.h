// PDF files read back with poppler-utils: document fields and the words with their places.
#pragma once

// Reads PDF files back with poppler-utils (pdfinfo, pdftotext), for tests of printed output.

#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport {

// Runs a tool and gives its standard output; empty when it cannot be run or fails.
inline QString RunTool(const QString &program, const QStringList &args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The value of one "Key: value" line of pdfinfo's output.
inline QString PdfInfoField(const QString &pdf, const QString &key)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char(':')))
            return line.mid(key.size() + 1).trimmed();
    return QString();
}

struct PdfWord {
    QString text;  // NFKC-normalised: the extracted text may carry compatibility forms
    QRectF box;    // points, from the top left corner of the page
};

inline std::vector<PdfWord> PdfWords(const QString &pdf)
{
    const QString html = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        const double x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
        words.push_back({text.normalized(QString::NormalizationForm_KC), QRectF(QPointF(x0, y0), QPointF(x1, y1))});
    }
    return words;
}

} // namespace testsupport
