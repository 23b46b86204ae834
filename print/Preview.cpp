#include "print/Preview.h"

#include "print/TPrinter.h"

namespace print {

namespace {
PreviewHost* gHost = nullptr;
}

PreviewHost* previewHost() {
    return gHost;
}
void setPreviewHost(PreviewHost* host) {
    gHost = host;
}

void RPREVIEW(std::shared_ptr<TPrinter> device, TReport* report) {
    if (!device) return;
    if (gHost)
        gHost->show(std::move(device), report);
    else
        device->End();
}

}  // namespace print
