// SPDX-License-Identifier: GPL-3.0-or-later
#include "HandMadeGpx.h"

#include <QList>
#include <stdexcept>

QByteArray HandMadeGpx::document(const QString& queryName, const std::vector<QByteArray>& caches) {
    // The query name is HTML-escaped so that a name such as "A&B" keeps the document well formed.
    // The header carries the same seven children in every document.
    QByteArray x = "<?xml version=\"1.0\" encoding=\"utf-8\"?><gpx><name>" +
                   queryName.toHtmlEscaped().toUtf8() +
                   "</name><desc>d</desc><author>a</author><email>e</email>"
                   "<time>2005-09-21T08:44:26</time><keywords>k</keywords><bounds/>";
    for (const QByteArray& c : caches)
        x += c;
    return x + "</gpx>";
}

QByteArray HandMadeGpx::cache(const QString& label, int chars) {
    const QString skeleton =
        QStringLiteral("<wpt><time>t</time><name>%1</name><desc>%2</desc></wpt>");
    // `pad` is what the skeleton leaves once it holds the label and an empty description. For
    // `chars` 5000 it is 5000 minus that length, and it must leave room for at least the emoji.
    const qsizetype pad = chars - skeleton.arg(label, QString()).size();
    if (pad < 1)
        throw std::invalid_argument("cache too short for its label");
    // The emoji is one code point but two UTF-16 units and four bytes. With the alternating ü (two
    // bytes) and d (one byte) that follow, the padding holds exactly `pad` code points.
    QString padding = QString::fromUcs4(U"\U0001F600"); // one character, four bytes
    for (qsizetype p = 1; p < pad; ++p)
        padding += p % 2 ? QStringLiteral("ü") : QStringLiteral("d");
    return skeleton.arg(label, padding).toUtf8();
}

QByteArray HandMadeGpx::cacheOfBytes(const QString& label, int bytes, const QString& filler) {
    const QString skeleton =
        QStringLiteral("<wpt><time>t</time><name>%1</name><desc>%2</desc></wpt>");
    // `room` is counted in UTF-8 bytes, not characters. For filler "ü" (two bytes) and a room of
    // 7, the padding is three ü and one 'd', exactly 7 bytes.
    const qsizetype room = bytes - skeleton.arg(label, QString()).toUtf8().size();
    const qsizetype width = filler.toUtf8().size();
    if (room < 0 || width < 1)
        throw std::invalid_argument("cache too short for its label");
    const QString padding = filler.repeated(room / width) + QString(room % width, u'd');
    return skeleton.arg(label, padding).toUtf8();
}

qsizetype HandMadeGpx::characters(const QByteArray& utf8) {
    // toUcs4 turns a surrogate pair into one code point, so the emoji of `cache` counts as a
    // single character.
    return QString::fromUtf8(utf8).toUcs4().size();
}
