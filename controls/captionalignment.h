// Horizontal alignment of a caption, shared by the flat-styled label and group box.
#pragma once

// Where a caption sits across its area.
enum TCaptionAlignment { caLeft, caRight, caCenter };
