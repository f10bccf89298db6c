"""The asset generator: manifest, drawing, atlases, particles, sounds and the contact sheet."""
