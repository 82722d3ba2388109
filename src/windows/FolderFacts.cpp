// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/FolderFacts.h"

#include "windows/ElidedLabel.h"
#include "windows/ReadableText.h"
#include "windows/SettingsLayout.h"

#include <QLabel>

namespace {

// Shown in the date's place while the document is read; the date replaces it when it is known.
const QString kReading = QStringLiteral("Reading the GPX File...");

const char* labelOf(ScanFact::Kind kind) {
    switch (kind) {
    case ScanFact::Kind::Location:
        return "txtProjectPath";
    case ScanFact::Kind::GpxFile:
        return "txtGPXFile";
    case ScanFact::Kind::PrcFile:
        return "txtPRCFile";
    case ScanFact::Kind::QueryName:
        return "txtQueryName";
    case ScanFact::Kind::FileDate:
        return "txtDate";
    case ScanFact::Kind::CacheCount:
        return "txtCacheNumber";
    }
    return "txtProjectPath";
}

} // namespace

void FolderFacts::clear() {
    for (const SettingsLayout::FactCaption& row : SettingsLayout::kFactCaptions) {
        set(row.fact, {}, {});
        ReadableText::setTone(m_content->findChild<QLabel*>(QLatin1String(row.fact)),
                              ReadableText::Tone::Plain);
    }
}

void FolderFacts::showReading() {
    m_content->findChild<ElidedLabel*>(QStringLiteral("txtDate"))->setFact(kReading);
}

void FolderFacts::endReading() {
    auto* date = m_content->findChild<ElidedLabel*>(QStringLiteral("txtDate"));
    if (date->text() == kReading)
        date->setFact({});
}

void FolderFacts::show(const ScanFact& fact) {
    const char* name = labelOf(fact.kind);
    // Why a file counts as not found, where the scan knows more than "not found".
    set(name, fact.text, fact.reason);
    ReadableText::setTone(m_content->findChild<QLabel*>(QLatin1String(name)),
                          fact.red ? ReadableText::Tone::Warning : ReadableText::Tone::Plain);
}

void FolderFacts::set(const char* name, const QString& text, const QString& reason) {
    auto* label = m_content->findChild<ElidedLabel*>(QLatin1String(name));
    label->setFact(text, reason);
    // Read out with its caption, and whole where the label shortens it.
    for (const SettingsLayout::FactCaption& row : SettingsLayout::kFactCaptions)
        if (qstrcmp(row.fact, name) == 0)
            label->setAccessibleName(
                (m_content->findChild<QLabel*>(QLatin1String(row.caption))->text() + u' ' + text)
                    .trimmed());
}
