#pragma once

#include <QSettings>

namespace corvessa {

/// The operator's own settings, apart from conf.ini: ~/.config/corvessa/corvessa.conf
/// ($XDG_CONFIG_HOME/corvessa/corvessa.conf).
inline QSettings userSettings()
{
    return {QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("corvessa"),
            QStringLiteral("corvessa")};
}

} // namespace corvessa
