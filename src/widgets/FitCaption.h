#pragma once

class QAbstractButton;

namespace quenlark {

// A check box or option button whose caption only just fills its design width: the gap
// between the box and the caption is narrowed, so that the whole caption shows with the
// look-alike fonts (which run a little wider than the design's own).
void fitCaption(QAbstractButton* button);

} // namespace quenlark
