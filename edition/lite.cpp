// The lite edition: linked as an object of the executable itself, ahead of every library.
extern const bool Quillet_Mode;
const bool Quillet_Mode = true;
