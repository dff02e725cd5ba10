#pragma once

class QIcon;

namespace corvessa {

/// The program's 64 x 64 window icon, shared by the main window and the Info window.
QIcon corvessaIcon();

} // namespace corvessa
