// The full edition. Linked from a static library, so an executable whose own objects define the
// flag (the lite edition object) never pulls this one in.
extern const bool Quillet_Mode;
const bool Quillet_Mode = false;
