#pragma once
// The scripts of the depth page: binding (reads the contract's elements, puts the program's
// arrow images into the trade list, answers one JSON text) and the link watch (the padlock and
// expander links report to the program through a "vlq://depth/..." address).
#include "depth/depth_page.h"

#include <QString>
#include <QVariant>

namespace velq {

QString DepthBindingScript();
// The binding script's answer; whatever it lacks counts as absent.
DepthBinding ReadDepthBinding(const QVariant& answer, bool pull_mode);
QString DepthLinkWatchScript();
// The size of DIV_MAIN as "w,h" (empty without it).
QString DepthMainSizeScript();

} // namespace velq
