// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Failure.h"

// Keeps the user's text as given; what() carries its UTF-8 conversion.
Failure::Failure(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message) {}
