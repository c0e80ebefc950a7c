#pragma once
// The screens' layers, caption manager and options bar, made for the layer manager.

// Gives the layer manager its factory (LayerFactory).
void InstallLayerFactory();
