/*
 * Returns the program icon, loaded from the PNG in the Qt resources.
 */
#include "about/corvessa_icon.h"

#include <QIcon>

namespace corvessa {

QIcon corvessaIcon()
{
    return QIcon(QStringLiteral(":/corvessa/corvessa_icon.png"));
}

} // namespace corvessa
