#pragma once

// Registers the program's pictures (":/..."), once however often it is called. They are built
// into a static library, whose registration the linker would otherwise leave out.
void InitResources();
