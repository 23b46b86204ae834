#pragma once
#include <memory>

namespace print {

class TPrinter;
class TReport;

// The print preview window. gui/ installs the Qt one; without one a preview has no window
// and ends its device at once (its page files are deleted).
class PreviewHost {
  public:
    virtual ~PreviewHost() = default;
    // Shows the device's page files. A modal preview (device->lPrvModal) returns after its
    // window closed; a non-modal one returns at once and keeps the device. Either way the
    // window ends the device when it closes. report is the list report the pages come
    // from, or nullptr for a directly drawn document.
    virtual void show(std::shared_ptr<TPrinter> device, TReport* report) = 0;
};

PreviewHost* previewHost();
// Installs host (not owned); nullptr removes it.
void setPreviewHost(PreviewHost* host);

void RPREVIEW(std::shared_ptr<TPrinter> device, TReport* report = nullptr);

}  // namespace print
