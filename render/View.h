#pragma once
// A view: one picture per frame on one card. For now only what the primitive
// passes need of it: its primitive lists, its camera (null: no 3D
// primitives are drawn), its card and the extra 2D transform.
#include "core/Matrix.h"
#include "render/Primitive.h"

class CAMERA;
class VIDEO_CARD;

class VIEW {
public:
    VIEW() { matrix2D.Identity(); }

    // World and view identity; projection = the 2D screen space
    // (0..ScreenWidth, ScreenHeight..0, z 0..1) times the 2D matrix.
    void Setup2DTransforms();

    PRIM_LIST primitives;
    CAMERA* camera = nullptr;
    VIDEO_CARD* card = nullptr;
    MATRIX matrix2D;
};

// The view being drawn; null outside a view's frame.
extern VIEW* CurrentView;
